#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace vexa::test
{
// Points HOME, the XDG folders and both Ombrex roots at a fresh temporary folder for the
// object's life, so no test reads or writes the real user folders. Restores them after.
class ScopedUserFolders
{
public:
    ScopedUserFolders();
    ~ScopedUserFolders();

    const juce::File& root() const { return root_; }
    juce::File appdata() const { return root_.getChildFile ("appdata"); }
    juce::File programdata() const { return root_.getChildFile ("programdata"); }

private:
    juce::File root_;
    juce::StringPairArray previous_;
};

// A fixture whose every test gets its own fresh user folders.
class UserFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override { folders_ = std::make_unique<ScopedUserFolders>(); }
    void TearDown() override { folders_.reset(); }
    const ScopedUserFolders& folders() const { return *folders_; }

private:
    std::unique_ptr<ScopedUserFolders> folders_;
};

// Runs the message loop for `ms` milliseconds: timers, callAsync and asynchronous signals fire.
void pump_message_loop (int ms);

// Pumps until `done` returns true or `timeout_ms` has passed; returns the last result of `done`.
bool pump_until (const std::function<bool()>& done, int timeout_ms);
}
