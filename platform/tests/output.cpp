// The outputs a run was asked for, at its end: a screenshot of a frame the run never reached fails
// the power-off; a WAV whose bytes cannot be written fails the run. Without an audio device the
// run says so once, and the audio libraries' own complaints stay off the terminal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/ax/ax_host.h"
#include "platform/host/options.h"
#include "platform/host/output.h"
#include "platform/host/present.h"
#include "platform/os/os.h"
#include "platform/os/os_host.h"
#include "platform/testing/parse_words.h"

namespace {

void parse(std::vector<std::string> words) { gametest::parseWords(std::move(words)); }

TEST(OutputDeathTest, ShotOfAFrameNeverPresentedFailsThePowerOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OSInit();
            parse({"--headless", "--shot", "50:late.png"});
            hostPresentReset();
            for (int i = 0; i < 4; i++) hostPresentFrame(nullptr, 640, 456, true);  // start-up, frames 0-2
            EXPECT_FALSE(hostPresentCheckShots());
            OSShutdownSystem();
        },
        ::testing::ExitedWithCode(OS_EXIT_OUTPUT), "--shot 50:late.png: the run ended at frame 2, before this frame");
    // Reached, the shot is no complaint.
    EXPECT_EXIT(
        {
            OSInit();
            parse({"--headless", "--shot", "2:" + testing::TempDir() + "/output_shot.png"});
            hostPresentReset();
            for (int i = 0; i < 4; i++) hostPresentFrame(nullptr, 640, 456, true);
            OSShutdownSystem();
        },
        ::testing::ExitedWithCode(0), "exit: power off");
}

TEST(OutputDeathTest, ScreenshotFolderLostDuringTheRunFailsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dir = testing::TempDir() + "/output_shots_" + std::to_string(getpid());
    EXPECT_EXIT(
        {
            OSInit();
            parse({"--headless", "--shots-every", "1", dir});
            hostPresentReset();
            hostPresentOpen();  // makes the folder
            hostPresentFrame(nullptr, 640, 456, true);
            hostPresentFrame(nullptr, 640, 456, true);  // frame 0: no shot
            std::filesystem::remove_all(dir);
            hostPresentFrame(nullptr, 640, 456, true);  // frame 1
            std::exit(0);
        },
        ::testing::ExitedWithCode(OS_EXIT_OUTPUT), "game: --shots-every: .*/frame000001.png cannot be written");
    std::filesystem::remove_all(dir);
}

TEST(OutputDeathTest, WavThatCannotBeWrittenFailsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AXHostReset();
            if (!AXHostOpenWav("/dev/full")) std::exit(1);
            AXHostBeginCapture();
            for (int i = 0; i < 120; i++) AXHostRetrace(16683);
            std::exit(0);
        },
        ::testing::ExitedWithCode(OS_EXIT_OUTPUT), "game: --audio-out /dev/full: cannot be written \\(No space left");
    // Caught at closing, when what was buffered is written then.
    EXPECT_EXIT(
        {
            AXHostReset();
            if (!AXHostOpenWav("/dev/full")) std::exit(1);
            std::exit(AXHostCloseSinks() ? 0 : 3);
        },
        ::testing::ExitedWithCode(3), "game: --audio-out /dev/full: cannot be written");
}

TEST(Output, NoAudioDeviceIsSaidOnceAndQuietly) {
    // A device that exists nowhere, through the sound library that complains most.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "no_such_audio_device", 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool opened = AXHostOpenDevice();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("AUDIODEV");
    EXPECT_FALSE(opened);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.find("sound: no audio device"), 0u) << out;
    EXPECT_NE(out.find("playing without sound\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line:\n" << out;
}

}  // namespace
