/*
 * Checks which sounds Feedback plays for each stored level, whether the sound theme has them, and
 * that a change of reduced motion is signalled once. The settings and the sound output are
 * replaced by recording ones; since Feedback keeps its output and motion source statically, each
 * test has to reset what it installed.
 */
#include "platform/SoundPlayer.h"
#include "sessions/Feedback.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using quenmar::Feedback;
using Sound = Feedback::Sound;

namespace {

class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<quenmar::SettingsDefaults>(
            QString::fromStdString((home.configHome() / "feedback.json").string()));
        redirect = std::make_unique<quenmar::SettingsDefaults::Redirect>(*store);
        // The callback captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        Feedback::setSoundOutput([this](const QString& name, double volume) {
            played.append(name);
            volumes.append(volume);
        });
    }
    void TearDown() override
    {
        Feedback::setSoundOutput({});
    }
    quenmar::test::TempHome home;
    std::unique_ptr<quenmar::SettingsDefaults> store;
    // Declared after store because members are destroyed in reverse order: the redirection ends
    // while the store it refers to still exists.
    std::unique_ptr<quenmar::SettingsDefaults::Redirect> redirect;
    QStringList played;
    QList<double> volumes;
};

TEST_F(FeedbackTest, LevelsDecideWhichSoundsPlay)
{
    struct Case {
        std::optional<QString> stored;
        int expectedCount;  // of the five sounds
    };
    // A missing value and an unknown one such as "loud" both act like "all", giving five sounds.
    for (const Case& c : {Case{QString("off"), 0}, Case{QString("important"), 2}, Case{QString("all"), 5},
                          Case{std::nullopt, 5}, Case{QString("loud"), 5}}) {
        played.clear();
        if (c.stored)
            store->setValue("sounds", *c.stored);
        else
            store->remove("sounds");
        for (Sound s : {Sound::waiting, Sound::done, Sound::open, Sound::close, Sound::toggle})
            Feedback::play(s);
        EXPECT_EQ(played.size(), c.expectedCount) << c.stored.value_or("<absent>").toStdString();
    }
    played.clear();
    store->setValue("sounds", "important");
    // The same sound twice in a row plays twice; repeats are not merged.
    Feedback::play(Sound::done);
    Feedback::play(Sound::done);
    EXPECT_EQ(played, QStringList({"complete", "complete"}));
    EXPECT_EQ(volumes.last(), 0.3);
}

TEST(FeedbackSounds, EveryThemeSoundIsInstalled)
{
    for (Sound s : {Sound::waiting, Sound::done, Sound::open, Sound::close, Sound::toggle})
        EXPECT_TRUE(quenmar::SoundPlayer::themeHas(Feedback::themeSoundName(s)))
            << Feedback::themeSoundName(s).toStdString();
    quenmar::SoundPlayer player;
    EXPECT_FALSE(player.play("no-such-sound-anywhere", 0.3));
}

TEST(FeedbackReduceMotion, OneSignalPerRealChange)
{
    bool desktop = false;
    // The source reads a local variable by reference, so it must be cleared before this test
    // returns.
    Feedback::setReduceMotionSource([&] { return desktop; });
    Feedback::observeReduceMotion();
    // Created after observing has begun, so the count covers only the refreshes below.
    QSignalSpy spy(&Feedback::notifier(), &Feedback::reduceMotionChanged);
    EXPECT_FALSE(Feedback::reduceMotion());
    desktop = true;
    Feedback::refreshReduceMotion();
    Feedback::refreshReduceMotion();  // the same change delivered twice
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(Feedback::reduceMotion());
    Feedback::refreshReduceMotion();
    EXPECT_EQ(spy.count(), 1);
    Feedback::setReduceMotionSource({});
}

}  // namespace
