/*
 * Runs each job on a fresh QThread, with thread_ doubling as the busy flag from start() until
 * threadFinished() runs on the owner's thread.
 */
#include "app/WorkerThread.h"

#include <QCoreApplication>
#include <QThread>
#include <utility>

namespace cuiyu {

WorkerThread::WorkerThread(QObject* owner, std::function<void()> ended)
    : owner_(owner), ended_(std::move(ended)) {}

WorkerThread::~WorkerThread() {
    if (thread_ != nullptr) {
        thread_->wait();
        delete thread_;
    }
}

bool WorkerThread::start(const QString& name, std::function<void()> job) {
    if (running()) {
        return false;
    }
    thread_ = QThread::create(std::move(job));
    thread_->setObjectName(name);
    QObject::connect(
        thread_, &QThread::finished, owner_, [this] { threadFinished(); }, Qt::QueuedConnection);
    thread_->start();
    return true;
}

void WorkerThread::wait() {
    if (thread_ != nullptr) {
        thread_->wait();
    }
}

void WorkerThread::finish() {
    if (thread_ != nullptr) {
        thread_->wait();
        QCoreApplication::sendPostedEvents(owner_);
    }
}

void WorkerThread::threadFinished() {
    if (thread_ == nullptr) {
        return;
    }
    // The finished signal comes from the thread while it is still winding down, and deleting a
    // running QThread aborts the program.
    thread_->wait();
    delete thread_;
    // Cleared before the callback, so ended_ sees running() false and may start the next job.
    thread_ = nullptr;
    ended_();
}

}  // namespace cuiyu
