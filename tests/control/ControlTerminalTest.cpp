// send, capture and the one reply of a send that waits, against programs in
// real terminals: a raw-mode recorder of every byte it receives.
#include "ControlRig.h"

#include "support/Fixtures.h"
#include "support/QtPrint.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quenmar::ControlRequest;
using quenmar::ControlResponse;
using quenmar::test::ControlRig;

namespace {

// The first eight characters differ between the keys. They name the recording files and are the
// short form used in error messages.
const QString keyA = u"aaaaaaaa-0000-4000-8000-00000000000a"_qs;
const QString keyB = u"bbbbbbbb-0000-4000-8000-00000000000b"_qs;
const QString keyC = u"cccccccc-0000-4000-8000-00000000000c"_qs;

// A runs the recorder with bracketed paste on, B without; C never ran.
class Sending : public ::testing::Test {
protected:
    // The sessions are only entered here; each test starts those it needs through record().
    void SetUp() override
    {
        rig.addSession(keyA, u"Alpha"_qs);
        rig.addSession(keyB, u"Beta"_qs);
        rig.addSession(keyC, u"Gamma"_qs);
        rig.addGroup(u"11111111-eins"_qs, u"Eins"_qs, {keyA, keyB, keyC});
    }

    // Returns once the recorder is reading and the terminal's paste mode is as asked. Both matter:
    // earlier input would not reach the recorder as intended, and the mode decides whether sent
    // text gets wrapped.
    void record(const QString& key, bool bracketed)
    {
        rig.start(key);
        quenmar::QuenmarTerminalView* view = rig.attach->terminal(key);
        const QString script = QString::fromStdString(std::string(QUENMAR_FIXTURE_DIR) + "/control/recorder.py");
        view->sendText(QStringLiteral("python3 %1 %2%3\r").arg(script, recording(key), bracketed ? u" --bracketed"_qs : QString()));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return view->bufferText().contains(u"READY"_qs) && view->snapshot().bracketedPaste == bracketed; },
            20000))
            << view->bufferText().toStdString();
    }
    QString recording(const QString& key) const { return rig.text(rig.home.root() / key.left(8).toStdString()); }
    QByteArray recorded(const QString& key) const
    {
        // A file that does not exist yet reads as empty, so waiting can begin before the first
        // byte is recorded.
        QFile file(recording(key));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool recordedBecomes(const QString& key, const QByteArray& bytes)
    {
        return QTest::qWaitFor([&] { return recorded(key) == bytes; }, 10000);
    }
    // Sends without waiting for the reply, which lands in `replies`.
    void request(const QStringList& words)
    {
        // The caller stays unset, so each command has to name its target with -t.
        ControlRequest request;
        for (const QString& word : words)
            request.argv.push_back(word.toStdString());
        request.cwd = "/";
        rig.dispatcher->answerControl(request, [this](const ControlResponse& response) { replies.push_back(response); });
    }

    ControlRig rig;
    std::vector<ControlResponse> replies;
};

TEST_F(Sending, TheReturnFollowsTheWrappedTextOnlyAfterThePause)
{
    record(keyA, true);
    // The words are joined by a space and the end marker inside the first is taken out, leaving
    // "hallo welt" between the markers added by the send.
    request({u"send"_qs, u"-t"_qs, u"Alpha"_qs, u"hallo\x1b[201~"_qs, u"welt"_qs});
    const QByteArray text = "\x1b[200~hallo welt\x1b[201~";
    ASSERT_TRUE(recordedBecomes(keyA, text)) << recorded(keyA).toStdString();
    // 149 ms and then 1 ms pin the pause at 150 ms. The real wait in between gives a Return sent
    // too early time to show up in the recording.
    rig.clock.advance(149ms);
    QTest::qWait(300);
    EXPECT_EQ(recorded(keyA), text);
    EXPECT_TRUE(replies.empty());

    rig.clock.advance(1ms);
    ASSERT_TRUE(recordedBecomes(keyA, text + "\r"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replies.empty(); }, 5000));
    EXPECT_EQ(replies, (std::vector<ControlResponse>{ControlResponse{0, "", ""}}));
    EXPECT_EQ(rig.dispatcher->waitingSends(), 0u);
}

TEST_F(Sending, NoEnterKeysAndPlainTerminals)
{
    record(keyA, true);
    record(keyB, false);
    request({u"send"_qs, u"--no-enter"_qs, u"-t"_qs, u"Alpha"_qs, u"x"_qs});
    request({u"send"_qs, u"-k"_qs, u"-t"_qs, u"Alpha"_qs, u"C-c"_qs, u"Enter"_qs, u"ESC"_qs, u"esc"_qs, u"Escape"_qs});
    request({u"send"_qs, u"--no-enter"_qs, u"-t"_qs, u"Beta"_qs, u"a\x1b[201~b"_qs});
    // All three replies are there without turning the event loop or the clock: neither --no-enter
    // nor -k has a Return to wait for.
    EXPECT_EQ(replies, std::vector<ControlResponse>(3, ControlResponse{0, "", ""}));
    // Goes well past the 150 ms pause, so a Return wrongly scheduled by one of the sends would be
    // recorded.
    rig.clock.advance(1s);
    QTest::qWait(300);
    // Keys are sent bare, outside the paste markers: C-c is \x03, Enter is \r, and ESC, esc and
    // Escape each give one \x1b.
    EXPECT_TRUE(recordedBecomes(keyA, "\x1b[200~x\x1b[201~\x03\r\x1b\x1b\x1b")) << recorded(keyA).toStdString();
    // Without bracketed paste nothing is wrapped, but the end marker is still taken out of the
    // text.
    EXPECT_TRUE(recordedBecomes(keyB, "ab")) << recorded(keyB).toStdString();

    request({u"send"_qs, u"-t"_qs, u"Gamma"_qs, u"hallo"_qs});
    EXPECT_EQ(replies.back(),
              (ControlResponse{1, "", "quenmar: „Gamma“ läuft nicht, erst quenmar resume -t cccccccc\n"}));
}

TEST_F(Sending, ANestedEndMarkerCannotEndThePasteEarly)
{
    record(keyA, true);
    // Taking out the inner marker joins "\x1b[20" and "1~" into a new one, so a single pass would
    // leave a marker behind. Removal has to repeat until none is left, which leaves "AB".
    request({u"send"_qs, u"--no-enter"_qs, u"-t"_qs, u"Alpha"_qs, u"A\x1b[20\x1b[201~1~B"_qs});
    EXPECT_TRUE(recordedBecomes(keyA, "\x1b[200~AB\x1b[201~")) << recorded(keyA).toStdString();
}

TEST_F(Sending, ATerminalThatClosesDuringThePauseGetsNoReturn)
{
    record(keyA, false);
    request({u"send"_qs, u"-t"_qs, u"Alpha"_qs, u"weg"_qs});
    ASSERT_TRUE(recordedBecomes(keyA, "weg"));
    // The text has arrived and the Return is still pending when the terminal goes. The send still
    // ends with status 0 and one reply.
    rig.attach->close(keyA, true);
    rig.clock.advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replies.empty(); }, 5000));
    EXPECT_EQ(replies, (std::vector<ControlResponse>{ControlResponse{0, "", ""}}));
    EXPECT_EQ(recorded(keyA), "weg");
}

// The dispatcher goes while the client waits for its send: the client is
// told once, and the Return still goes to the living terminal.
TEST_F(Sending, OneReplyWhenTheApplicationGoesMidWait)
{
    record(keyB, false);
    QProcess client;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Points the separate client process at this rig's server, so the request takes the real path
    // through the socket.
    variables.insert("QUENMAR_SOCKET", *quenmar::AttachManager::socketPath());
    client.setProcessEnvironment(variables);
    client.start(rig.text(quenmar::test::binaryFolder() / "quenmar"), {u"send"_qs, u"-t"_qs, u"Beta"_qs, u"bis"_qs});
    // A waiting send means the text is out and its Return pending. This test never advances the
    // clock, so the send cannot finish before the dispatcher is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dispatcher->waitingSends() == 1; }, 20000));
    rig.dispatcher.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(client.exitCode(), 1);
    EXPECT_EQ(client.readAllStandardError(), "quenmar: Quenmar beendet sich\n");
    // Counted at the server's handler, where a second reply would show even though the client
    // reads only one.
    EXPECT_EQ(rig.repliesGiven, 1);
    EXPECT_TRUE(recordedBecomes(keyB, "bis\r"));
}

TEST(Capture, TheScreenTrimmedOrTheWholeBuffer)
{
    ControlRig rig;
    rig.addSession(keyA, u"Alpha"_qs);
    rig.start(keyA);
    // The numbers overflow the screen into the scrollback, then the screen is cleared and three
    // rows are written from the top. The sleep holds back the prompt, which would otherwise be
    // part of the capture.
    rig.attach->terminal(keyA)->sendText(
        u"seq 1 300; printf '\\033[H\\033[2J  eins  \\n\\n  zwei\\t \\n\\n\\n'; sleep 60\r"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.attach->terminal(keyA)->visibleRows().value(2).contains(u"zwei"_qs); },
                                20000));
    // Trailing blanks of each row and the empty rows at the end are dropped; indentation and the
    // empty row in the middle stay.
    EXPECT_EQ(rig.ask({u"capture"_qs, u"-t"_qs, u"Alpha"_qs}), (ControlResponse{0, "  eins\n\n  zwei\n", ""}));
    const std::string all = rig.ask({u"capture"_qs, u"--all"_qs, u"-t"_qs, u"Alpha"_qs}).standardOutput;
    EXPECT_NE(all.find("\n1\n2\n3\n"), std::string::npos) << all;
    EXPECT_NE(all.find("  eins"), std::string::npos);
    // The typed command also contains "  eins" and is echoed before the numbers, so the last
    // occurrence is the one that was printed.
    EXPECT_LT(all.find("\n3\n"), all.rfind("  eins"));
}

}  // namespace
