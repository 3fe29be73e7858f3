// The tree with 20 groups of 10 sessions when one session's status changes:
// the model goes in (`sidebarUpdate`) and the changed row is painted. Beside
// it, the same tree painted whole, which is what a refresh would cost if it
// repainted everything. Prints the median and the slowest of the runs in
// microseconds, in the classic and the compact look.
#include "model/Group.h"
#include "model/Session.h"
#include "sidebar/SidebarView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quenmar;

namespace {

// One SidebarView inside a scroll area is filled with a made-up model and measured twice, once for
// each look. Every run takes three samples in a fixed order: an update with its paint, an update
// alone, and a forced repaint of the view. Events are drained between them so that paint work left
// by one sample does not fall into the next. The samples are kept apart and only summarised at the
// end.
constexpr int kGroups = 20;
constexpr int kPerGroup = 10;
const int kRuns = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 200;

struct Model {
    QList<Group> groups;
    QList<Session> sessions;
};

// Ids follow the pattern s-group-index and are entered both in the group and in the flat session
// list, which is how the two belong together.
Model makeModel()
{
    Model model;
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    for (int g = 0; g < kGroups; ++g) {
        Group group{QStringLiteral("group-%1").arg(g), QStringLiteral("Projekt %1").arg(g), QStringLiteral("#89b4fa"),
                    QStringLiteral("/home/user/projects/projekt-%1").arg(g), {}, g % 5 == 0, std::nullopt};
        for (int s = 0; s < kPerGroup; ++s) {
            Session session;
            session.id = QStringLiteral("s-%1-%2").arg(g).arg(s);
            session.cwd = group.cwd;
            // Start times lie one minute apart across the whole tree: group 2, session 5 gives 2 *
            // 10 + 5 = 25 minutes before now, so no two sessions share a time.
            session.startedAt = now - (g * kPerGroup + s) * 60'000.0;
            session.customName = QStringLiteral("Sitzung %1 in Projekt %2 mit langem Titel").arg(s).arg(g);
            // Indices 0, 3, 6 and 9 are running, so 4 of the 10 sessions in each group.
            session.rawStatus = s % 3 == 0 ? QStringLiteral("running") : QStringLiteral("idle");
            group.sessionIds.append(session.id);
            model.sessions.append(session);
        }
        model.groups.append(group);
    }
    return model;
}

struct Figures {
    double median = 0;
    double slowest = 0;
};

// Sorts a copy and needs at least one run; 200 runs give index 100 as the median.
Figures figures(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.back()};
}

void measure(SidebarView& view, SidebarRenderer::Style style, const char* look)
{
    // The renderer is set before the model goes in, and the first layout and paint are drained
    // below, before any timing.
    view.renderer = SidebarRenderer::forStyle(style);
    Model model = makeModel();
    view.sidebarUpdate(model.groups, model.sessions);
    QApplication::processEvents();
    // A session near the top, so its row is inside the visible column.
    Session& changing = model.sessions[3];
    std::vector<double> update, modelOnly, whole;
    QElapsedTimer timer;
    for (int run = 0; run < kRuns; ++run) {
        changing.rawStatus = run % 2 ? QStringLiteral("waiting") : QStringLiteral("running");
        timer.start();
        view.sidebarUpdate(model.groups, model.sessions);
        // Delivers the paint that the update scheduled, so it belongs to this sample.
        QApplication::processEvents();
        update.push_back(double(timer.nsecsElapsed()) / 1e3);

        // Back to idle, so the next run's running or waiting is a change again.
        changing.rawStatus = QStringLiteral("idle");
        timer.start();
        view.sidebarUpdate(model.groups, model.sessions);
        modelOnly.push_back(double(timer.nsecsElapsed()) / 1e3);
        // Runs after the sample is stored; otherwise the pending paint would be counted in the
        // full repaint that follows.
        QApplication::processEvents();

        timer.start();
        // Paints synchronously, and only the part of the view that the scroll area shows.
        view.repaint();
        whole.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    const Figures one = figures(update);
    const Figures rows = figures(modelOnly);
    const Figures all = figures(whole);
    std::printf("%-8s one status change (update + repaint of the row): median %7.1f us, slowest %7.1f us\n", look,
                one.median, one.slowest);
    std::printf("%-8s   of which sidebarUpdate alone:                    median %7.1f us, slowest %7.1f us\n", look,
                rows.median, rows.slowest);
    std::printf("%-8s whole visible tree repainted (for comparison):    median %7.1f us, slowest %7.1f us\n", look,
                all.median, all.slowest);
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication picks its platform plugin; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QScrollArea area;
    area.resize(280, 900);
    auto* view = new SidebarView;
    // The scroll area takes ownership of the view, so nothing here deletes it.
    area.setWidget(view);
    area.show();
    // Without an exposed window there would be no paint to time, so the program ends with 1.
    if (!QTest::qWaitForWindowExposed(&area))
        return 1;
    std::printf("Tree of %d groups x %d sessions, %d runs, %d x %d view points\n", kGroups, kPerGroup, kRuns,
                area.viewport()->width(), area.viewport()->height());
    measure(*view, SidebarRenderer::Style::classic, "classic");
    measure(*view, SidebarRenderer::Style::compact, "compact");
    return 0;
}
