// "/" over real shells in pseudo-terminals: which lines are found, which
// occurrence each jumps to, and that the text is taken once per opening.
#include "palette/PaletteWindow.h"
#include "terminal/TerminalView.h"

#include "PaletteFixture.h"

#include <QLineEdit>
#include <QTest>

#include <csignal>
#include <map>
#include <memory>

using namespace quenmar;
using quenmar::test::group;
using quenmar::test::session;

namespace {

// Starts real shells, offers their buffers to the palette as sessions, and passes a chosen line
// back to the terminal's own search. The order of calls matters: start the shells, call
// useTerminals(), then present.
class PaletteTerminalSearchTest : public test::PaletteTest {
protected:
    PaletteTerminalSearchTest()
    {
        host.resize(900, 900);
        host.show();
    }
    ~PaletteTerminalSearchTest() override
    {
        // cat would wait for input forever, so it has to be killed. The negative id addresses the
        // whole process group, and this body runs before the views are destroyed.
        for (auto& [key, view] : terminals)
            if (view->isProcessRunning())
                ::kill(-view->processId(), SIGKILL);
    }

    // A shell that prints `script`'s output, then echoes what it is sent.
    TerminalView& shell(const QString& key, const QString& script, const QString& last)
    {
        auto view = std::make_unique<TerminalView>();
        view->resize(800, 400);
        // exec cat takes the shell's place after the script, so the terminal stays open and
        // repeats what it is sent.
        const auto started = view->startProcess(
            "/bin/sh", {"-c", script + "; exec cat"}, {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"}, "sh",
            QString::fromStdString(m_home.root().string()));
        // EXPECT and not ASSERT, because ASSERT can return only from a void function.
        EXPECT_TRUE(started);
        // Output arrives in pieces. Waiting for the text printed last makes sure that everything
        // before it is in the buffer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->bufferText().contains(last); }, 20000)) << key.toStdString();
        TerminalView& made = *view;
        terminals[key] = std::move(view);
        // Keeps the order of starting, which the map, sorted by key, would lose.
        order.append(key);
        return made;
    }
    void useTerminals()
    {
        // Copies the keys known so far into the group, so the shells have to be started before
        // this call.
        const Group web = group("g", "web", "/w", order);
        palette.source.buffers = [this, web] {
            ++taken;
            QList<PaletteSource::SessionEntry> entries;
            for (const QString& key : order)
                entries.append({session(key, "Titel " + key, "/w"), web, terminals[key]->bufferText().split(u'\n')});
            return entries;
        };
        palette.source.onFindInSession = [this](const QString& key, const QString& query, int index) {
            // Records the request and also carries it out, so a test can check both the index and
            // the text the terminal selects.
            found = {key, query, index};
            terminals[key]->findOccurrence(query, index);
        };
    }
    QStringList show(const QString& text)
    {
        palette.field()->setText(text);
        palette.refresh();
        QStringList labels;
        for (const PaletteItem& item : palette.items())
            labels.append(item.label);
        return labels;
    }

    QWidget host;
    PaletteWindow palette{m_clock};
    std::map<QString, std::unique_ptr<TerminalView>> terminals;
    QStringList order;
    int taken = 0;
    struct Found {
        QString key;
        QString query;
        int index = -1;
    } found;
};

TEST_F(PaletteTerminalSearchTest, LinesAndOccurrences)
{
    // Holds "error" three times in different case, twice in one line and once in an indented one.
    // "bar foo" and "barfoo" differ just by the blank that the last search looks for.
    shell("a", "printf 'kopf\\nerror und ERROR\\nnichts\\nbar foo\\n   Error am Ende\\nbarfoo\\n'", "barfoo");
    useTerminals();
    palette.present(&host, "/");
    EXPECT_TRUE(palette.items().isEmpty());
    EXPECT_TRUE(show("/e").isEmpty()) << "one character lists nothing";
    // The buffers are not fetched until there is enough text to search for.
    EXPECT_EQ(taken, 0);

    EXPECT_EQ(show("/ERROR"), QStringList({"error und ERROR", "Error am Ende"})) << "trimmed, case ignored";
    // A copy, so it can still be run after another line has been.
    const PaletteItem first = palette.items()[0];
    EXPECT_EQ(first.sub, "Titel a");
    EXPECT_EQ(first.group, "web");
    EXPECT_EQ(first.sessionKey, "a");

    // The second line's find starts at the third occurrence: two come before.
    palette.items()[1].run();
    EXPECT_EQ(found.index, 2);
    EXPECT_EQ(found.query, "ERROR");
    // The terminal keeps the original spelling, so "Error" proves that the third occurrence was
    // selected and not one of the first two.
    EXPECT_EQ(terminals["a"]->selectedText(), "Error");
    first.run();
    EXPECT_EQ(found.index, 0);
    EXPECT_EQ(terminals["a"]->selectedText(), "error");

    EXPECT_EQ(show("/ foo"), QStringList({"bar foo"})) << "the blank is searched for";
    EXPECT_EQ(taken, 1) << "the buffers are taken once";
}

TEST_F(PaletteTerminalSearchTest, StopsAt300Lines)
{
    // The first shell alone has 320 hits, so the limit is reached inside it and the second shell
    // adds no line. Counting from 0, the 300th hit is "treffer 299".
    shell("viel", "i=0; while [ $i -lt 320 ]; do echo \"treffer $i\"; i=$((i+1)); done", "treffer 319");
    shell("spaet", "echo 'treffer danach'", "treffer danach");
    useTerminals();
    palette.present(&host, "/treffer");
    ASSERT_EQ(palette.items().size(), 300);
    EXPECT_EQ(palette.items().last().label, "treffer 299");
}

TEST_F(PaletteTerminalSearchTest, LaterOutputOnlyAfterReopening)
{
    TerminalView& view = shell("a", "echo 'alter Eintrag'", "alter Eintrag");
    useTerminals();
    palette.present(&host, "/Eintrag");
    EXPECT_EQ(palette.items().size(), 1);
    view.sendText("neuer Eintrag\r");
    // The terminal echoes the typed line and cat prints it again, so the text appears twice once
    // everything has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.bufferText().count("neuer Eintrag") >= 2; }, 20000));
    // Both new lines contain "Eintrag", but this opening still searches the text it took at its
    // start.
    EXPECT_EQ(show("/Eintrag").size(), 1);

    palette.dismiss(true);
    palette.present(&host, "/Eintrag");
    EXPECT_EQ(palette.items().size(), 3) << "the typed line and cat's echo of it";
    // One taking for each of the two openings; the search repeated in between added none.
    EXPECT_EQ(taken, 2);
}

}  // namespace
