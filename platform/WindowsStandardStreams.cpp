// Windows: the UTF-16 command line, and consoles spoken to in UTF-16, so that no text passes
// through the ANSI or console code page. Files and pipes get UTF-8 bytes, in binary mode.

#include <windows.h>
// shellapi.h needs windows.h first.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "platform/StandardStreams.h"
#include "platform/Text.h"

namespace cuiyu {

namespace {

HANDLE handleOf(StandardStream stream) {
    switch (stream) {
        case StandardStream::Input:
            return GetStdHandle(STD_INPUT_HANDLE);
        case StandardStream::Output:
            return GetStdHandle(STD_OUTPUT_HANDLE);
        case StandardStream::Error:
            break;
    }
    return GetStdHandle(STD_ERROR_HANDLE);
}

// Collects UTF-8 text and writes it to the console as UTF-16 on a flush (or when much has
// gathered). A character cut by a write waits for its remaining bytes.
class ConsoleWriter final : public std::streambuf {
  public:
    explicit ConsoleWriter(HANDLE console) : console_(console) {}

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        pending_ += traits_type::to_char_type(c);
        return writeIfLarge() ? c : traits_type::eof();
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        return writeIfLarge() ? count : 0;
    }

    int sync() override { return writePending() ? 0 : -1; }

  private:
    bool writeIfLarge() { return pending_.size() < 4096 || writePending(); }

    bool writePending() {
        const std::size_t whole = completeUtf8Length(pending_);
        const std::u16string text = fromUtf8(std::string_view(pending_).substr(0, whole));
        pending_.erase(0, whole);
        const auto* data = reinterpret_cast<const wchar_t*>(text.data());
        std::size_t left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 8192));
            if (!WriteConsoleW(console_, data, chunk, &written, nullptr) || written == 0) {
                return false;
            }
            data += written;
            left -= written;
        }
        return true;
    }

    HANDLE console_;
    std::string pending_;
};

// Reads what is typed into the console as UTF-16 and hands it on as UTF-8, CR LF as "\n". A line
// that begins with Ctrl+Z ends the input, as it does for the console's own programs.
class ConsoleReader final : public std::streambuf {
  public:
    explicit ConsoleReader(HANDLE console) : console_(console) {}

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        wchar_t typed[1024];
        DWORD count = 0;
        if (!ReadConsoleW(console_, typed, 1024, &count, nullptr) || count == 0 ||
            typed[0] == L'\x1A') {
            return traits_type::eof();
        }
        buffer_ = toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(typed), count));
        std::erase(buffer_, '\r');
        if (buffer_.empty()) {
            return underflow();
        }
        setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        return traits_type::to_int_type(*gptr());
    }

  private:
    HANDLE console_;
    std::string buffer_;
};

}  // namespace

std::vector<std::string> commandLineArguments(int, char**) {
    // main's argv went through the ANSI code page; the command line itself is UTF-16.
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; words != nullptr && i < count; ++i) {
        arguments.push_back(toUtf8(reinterpret_cast<const char16_t*>(words[i])));
    }
    LocalFree(words);
    return arguments;
}

bool isTerminal(StandardStream stream) {
    DWORD mode = 0;
    return GetConsoleMode(handleOf(stream), &mode) != 0;
}

TextStream::TextStream(StandardStream which) {
    const bool console = isTerminal(which);
    if (which == StandardStream::Input) {
        if (console) {
            console_ = std::make_unique<ConsoleReader>(handleOf(which));
        }
        in_ = std::make_unique<std::istream>(console ? console_.get() : std::cin.rdbuf());
        return;
    }
    std::ostream& standard = which == StandardStream::Output ? std::cout : std::cerr;
    if (console) {
        console_ = std::make_unique<ConsoleWriter>(handleOf(which));
    } else {
        // The same bytes as on Linux: the C run-time would put a CR before every "\n".
        standard.flush();
        _setmode(_fileno(which == StandardStream::Output ? stdout : stderr), _O_BINARY);
    }
    out_ = std::make_unique<std::ostream>(console ? console_.get() : standard.rdbuf());
}

TextStream::~TextStream() {
    if (out_) {
        out_->flush();
    }
}

std::istream& TextStream::in() {
    return *in_;
}

std::ostream& TextStream::out() {
    return *out_;
}

}  // namespace cuiyu
