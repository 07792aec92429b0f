// The card of the list followed between looks: taken out, put in again, another card in its
// place, a system that tells no volume, a mount point left behind as an empty folder.

#include <QDir>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

#include "app/CardPresence.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/qt/CardInReader.h"

using cuiyu::CardPresence;
using State = cuiyu::CardPresence::State;

class CardPresenceTest : public QObject {
    Q_OBJECT

  private slots:
    void followsTheCard_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("volumeKnown");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("states");
        QTest::addColumn<QString>("signals_");
        // Steps: o out, i in (the same card), a another card in, m the volume's mount gone with
        // its folder left, n a look with nothing changed. One state letter and one signal letter
        // per step (P present, R removed, X replaced; r removed, b back, x replaced, - none).
        QTest::newRow("out and back") << "/card/" << true << "nonin"
                                      << "PRRPP"
                                      << "-r-b-";
        QTest::newRow("another card, then the first") << "/card/" << true << "oaai"
                                                      << "RXXP"
                                                      << "rx-b";
        QTest::newRow("swapped between two looks") << "/card/" << true << "a"
                                                   << "X"
                                                   << "x";
        QTest::newRow("another card taken out again") << "/card/" << true << "aoi"
                                                      << "XRP"
                                                      << "x-b";
        QTest::newRow("no volume told: back is the same") << "/card/" << false << "oa"
                                                          << "RP"
                                                          << "rb";
        QTest::newRow("mount point left as a folder") << "/card/" << true << "m"
                                                      << "R"
                                                      << "r";
        QTest::newRow("a folder on the card, not its root") << "/card/鸟鸣/" << true << "mo"
                                                            << "PR"
                                                            << "-r";
    }

    void followsTheCard() {
        QFETCH(QString, root);
        QFETCH(bool, volumeKnown);
        QFETCH(QString, steps);
        QFETCH(QString, states);
        QFETCH(QString, signals_);
        cuiyu::test::MemoryFileSystem memory;
        memory.addFolder(u"/card/鸟鸣/");
        memory.addFolder(u"/disk/");
        cuiyu::test::CardInReader card(memory);
        if (!volumeKnown) {
            card.volume.reset();
        }
        CardPresence presence(card);
        QCOMPARE(presence.state(), State::None);
        presence.check();  // nothing followed: nothing to tell
        QCOMPARE(presence.state(), State::None);

        // As the window hands it over: in the system's separators, as the reader lists it.
        presence.follow(QDir::toNativeSeparators(root).toStdU16String());
        QCOMPARE(presence.state(), State::Present);
        QVERIFY(!presence.holdsSave());
        QString told;
        connect(&presence, &CardPresence::removed, this, [&] { told += QLatin1Char('r'); });
        connect(&presence, &CardPresence::returned, this, [&] { told += QLatin1Char('b'); });
        connect(&presence, &CardPresence::replaced, this, [&] { told += QLatin1Char('x'); });
        for (int i = 0; i < steps.size(); ++i) {
            switch (steps.at(i).toLatin1()) {
                case 'o':
                    card.out = true;
                    break;
                case 'i':
                    card.out = false;
                    card.volume = volumeKnown ? std::optional<std::u16string>(u"serial:0001-CARD")
                                              : std::nullopt;
                    break;
                case 'a':
                    card.out = false;
                    card.volume = volumeKnown ? std::optional<std::u16string>(u"serial:0002-OTHER")
                                              : std::nullopt;
                    break;
                case 'm':
                    memory.setLogicalDrives({u"/disk/"});
                    break;
                default:
                    break;
            }
            const int before = told.size();
            presence.check();
            if (told.size() == before) {
                told += QLatin1Char('-');
            }
            const char expected = states.at(i).toLatin1();
            const State state = presence.state();
            QCOMPARE(state == State::Present    ? 'P'
                     : state == State::Removed  ? 'R'
                     : state == State::Replaced ? 'X'
                                                : '?',
                     expected);
            QCOMPARE(presence.holdsSave(), expected != 'P');
        }
        QCOMPARE(told, signals_);
    }
};

QTEST_MAIN(CardPresenceTest)
#include "card_presence_test.moc"
