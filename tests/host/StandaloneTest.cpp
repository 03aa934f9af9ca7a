#include "HostSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

// The Standalone application as a desktop session treats it: started, then ended by a signal
// (logout, `kill`, a session manager, Ctrl-C). It must quit as closing its window does: exit
// code 0, the plug-in state and the audio settings saved.
namespace
{
class StandaloneRun
{
public:
    explicit StandaloneRun (const juce::File& home)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::strncmp (*entry, "HOME=", 5) != 0)
                environment.emplace_back (*entry);
        environment.push_back ("HOME=" + home.getFullPathName().toStdString());

        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back (entry.data());
        envp.push_back (nullptr);

        std::string program (SORVANEL_STANDALONE_APP);
        char* argv[] { program.data(), nullptr };
        if (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            pid = -1;
    }

    ~StandaloneRun()
    {
        if (pid > 0 && ! exited)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    // True once the application handles the signal itself (its handler is installed while the
    // plug-in is created), read from the kernel's record of the process.
    bool catches (int signal) const
    {
        const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
        const auto line = status.fromFirstOccurrenceOf ("SigCgt:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        if (line.isEmpty())
            return false;
        const auto mask = std::stoull (line.toStdString(), nullptr, 16);
        return (mask >> (signal - 1)) & 1u;
    }

    bool waitUntilCatching (int signal, int timeoutMs) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 50)
        {
            if (catches (signal))
                return true;
            if (::waitpid (pid, nullptr, WNOHANG) != 0)
                return false;
            juce::Thread::sleep (50);
        }
        return false;
    }

    // The exit status as waitpid reports it, or nothing if the process did not end in time.
    std::optional<int> waitForExit (int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                exited = true;
                return status;
            }
            juce::Thread::sleep (50);
        }
        return std::nullopt;
    }

    void send (int signal) const { ::kill (pid, signal); }

private:
    pid_t pid = -1;
    bool exited = false;
};

juce::File settingsFileIn (const juce::File& home)
{
    return home.getChildFile (".config/Sorvanel Expander.settings");
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& file)
{
    return std::make_unique<juce::PropertiesFile> (file, juce::PropertiesFile::Options());
}

// The plug-in's state document inside the settings' "filterState".
std::unique_ptr<juce::XmlElement> savedPluginState (juce::PropertiesFile& settings)
{
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")) || state.getSize() == 0)
        return {};
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
}

juce::XmlElement* thresholdIn (juce::XmlElement& state)
{
    for (auto* param : state.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "threshold")
            return param;
    return nullptr;
}

void runUntilSignalled (const juce::File& home, int signal)
{
    StandaloneRun app (home);
    ASSERT_TRUE (app.started()) << SORVANEL_STANDALONE_APP;
    ASSERT_TRUE (app.waitUntilCatching (signal, 60000)) << "the application did not come up";

    app.send (signal);
    const auto status = app.waitForExit (60000);
    ASSERT_TRUE (status.has_value()) << "the application did not quit";
    ASSERT_TRUE (WIFEXITED (*status)) << "ended by signal " << (WIFSIGNALED (*status) ? WTERMSIG (*status) : 0);
    EXPECT_EQ (WEXITSTATUS (*status), 0);
}
} // namespace

TEST (Standalone, QuitsCleanlyOnTerminationSignalsAndKeepsItsState)
{
    if (! host::haveDisplay())
        GTEST_SKIP() << "the Standalone application needs a display";

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("sorvanel-standalone-home", {}, false);
    ASSERT_TRUE (home.createDirectory());
    const auto settingsFile = settingsFileIn (home);

    // First start, on a fresh account: a signal writes the settings, state and audio setup.
    runUntilSignalled (home, SIGTERM);
    ASSERT_TRUE (settingsFile.existsAsFile()) << "no settings written";
    {
        auto settings = openSettings (settingsFile);
        EXPECT_TRUE (settings->containsKey ("shouldMuteInput")) << "the audio settings were not saved";
        const auto state = savedPluginState (*settings);
        ASSERT_NE (state, nullptr) << "no plug-in state saved";
        auto* threshold = thresholdIn (*state);
        ASSERT_NE (threshold, nullptr);

        // A setting of the user's: the next start restores it, and a signal keeps it.
        threshold->setAttribute ("value", -33.0);
        juce::MemoryBlock changed;
        juce::AudioProcessor::copyXmlToBinary (*state, changed);
        settings->setValue ("filterState", changed.toBase64Encoding());
        settings->removeValue ("shouldMuteInput");
        ASSERT_TRUE (settings->save());
    }

    runUntilSignalled (home, SIGINT);
    {
        auto settings = openSettings (settingsFile);
        const auto state = savedPluginState (*settings);
        EXPECT_TRUE (settings->containsKey ("shouldMuteInput")) << "the settings were not written again";
        ASSERT_NE (state, nullptr);
        auto* threshold = thresholdIn (*state);
        ASSERT_NE (threshold, nullptr);
        EXPECT_DOUBLE_EQ (threshold->getDoubleAttribute ("value"), -33.0);
    }

    home.deleteRecursively();
}
