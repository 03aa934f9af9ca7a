// A small stand-in for libFuzzer's driver, for builds without it (GCC, or clang without the
// fuzzer runtime): runs every file of the given folders, then a number of mutations of them.
// Accepts libFuzzer's spelling of the options it knows (-runs=N, -seed=N, -dict=FILE,
// -timeout=SECONDS, -artifact_prefix=PATH) and ignores the others, so that the same command line
// works with either driver. An input that crashes the target is written to
// <artifact_prefix>crash-input, one that runs longer than the timeout to
// <artifact_prefix>timeout-input (and the program aborts), as libFuzzer does.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Drives the one fuzz target declared here: main reads the options and every regular file of each
// folder, in sorted path order, into a seed list, points the signal handler at the crash path,
// then runs each seed and each mutated copy through one Watchdog. Watchdog::run publishes the
// input twice before calling the target: in its own atomic, read by the watchdog thread, and in
// currentInput, read by writeCrashInput. One mt19937 picks both the seed and every mutation, so
// the same -seed value repeats the same run. The exit status is 1 whenever no seed was read, even
// though mutations of an empty input still ran.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
using Input = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty list. Only the text between the first and the last
// quote of a line is used.
std::vector<std::string> readDictionary (const std::string& path)
{
    // libFuzzer's format: one "quoted" token per line, with \xNN and \\ escapes; # comments.
    std::vector<std::string> tokens;
    std::ifstream in (path);
    for (std::string line; std::getline (in, line);)
    {
        const auto open = line.find ('"'), close = line.rfind ('"');
        // A line with a single quote has open equal to close and is skipped, like a blank line or
        // a comment.
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open)
            continue;
        std::string token;
        for (size_t i = open + 1; i < close; ++i)
        {
            if (line[i] == '\\' && i + 1 < close)
            {
                if (line[i + 1] == 'x' && i + 3 < close)
                {
                    token += (char) std::stoi (line.substr (i + 2, 2), nullptr, 16);
                    i += 3;
                    continue;
                }
                ++i;
            }
            token += line[i];
        }
        tokens.push_back (token);
    }
    return tokens;
}

void mutate (Input& data, std::mt19937& rng, const std::vector<Input>& seeds, const std::vector<std::string>& dictionary)
{
    // Gives a uniform value in 0..n-1, and 0 for n == 0, so callers may pass the size of an empty
    // buffer.
    auto below = [&rng] (size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t> (0, n - 1) (rng); };
    static const std::uint8_t interesting[] { 0, 1, 0x7f, 0x80, 0xff, '<', '>', '"', '=', '/', '-', '.', '0', '9', 'e', ' ' };

    // Between 1 and 8 edits are applied, each chosen from eight kinds; below (8) == 7 falls to the
    // splice.
    const int steps = 1 + (int) below (8);
    for (int s = 0; s < steps; ++s)
    {
        switch (below (8))
        {
            case 0: // flip a bit
                if (! data.empty())
                    data[below (data.size())] ^= (std::uint8_t) (1u << below (8));
                break;
            case 1: // an interesting byte
                if (! data.empty())
                    data[below (data.size())] = interesting[below (std::size (interesting))];
                break;
            case 2: // insert random bytes
            {
                // Inserts 1 to 8 random bytes at any of size + 1 positions, so they can also go at
                // the end.
                Input bytes (1 + below (8));
                for (auto& b : bytes)
                    b = (std::uint8_t) below (256);
                data.insert (data.begin() + (std::ptrdiff_t) below (data.size() + 1), bytes.begin(), bytes.end());
                break;
            }
            case 3: // erase a range
                if (! data.empty())
                {
                    const auto at = below (data.size());
                    // n is at least 1 and at most both the bytes left from at and 64. For example,
                    // size 10 and at 7 give n in 1..3, so the erase stays inside the buffer.
                    const auto n = 1 + below (std::min<size_t> (data.size() - at, 64));
                    data.erase (data.begin() + (std::ptrdiff_t) at, data.begin() + (std::ptrdiff_t) (at + n));
                }
                break;
            case 4: // duplicate a range
                // The size limit is checked only before each duplication, which keeps repeated
                // copying from growing an input without end.
                if (! data.empty() && data.size() < 100000)
                {
                    const auto at = below (data.size());
                    const auto n = 1 + below (std::min<size_t> (data.size() - at, 256));
                    // The range is copied first, because inserting into data may invalidate
                    // iterators into data itself.
                    const Input copy (data.begin() + (std::ptrdiff_t) at, data.begin() + (std::ptrdiff_t) (at + n));
                    data.insert (data.begin() + (std::ptrdiff_t) below (data.size() + 1), copy.begin(), copy.end());
                }
                break;
            case 5: // a dictionary token
                if (! dictionary.empty())
                {
                    const auto& token = dictionary[below (dictionary.size())];
                    data.insert (data.begin() + (std::ptrdiff_t) below (data.size() + 1), token.begin(), token.end());
                }
                break;
            case 6: // truncate
                // The new length is anywhere from 0 to the current size, so an input can become
                // empty.
                data.resize (below (data.size() + 1));
                break;
            default: // splice with another seed
                if (! seeds.empty())
                {
                    const auto& other = seeds[below (seeds.size())];
                    // Keeps the first cut bytes and appends the other seed's tail from from. When
                    // from equals its size, nothing is appended.
                    const auto cut = below (data.size() + 1), from = below (other.size() + 1);
                    data.resize (cut);
                    data.insert (data.end(), other.begin() + (std::ptrdiff_t) from, other.end());
                }
                break;
        }
    }
}
// The input being run, for the crash handler.
std::atomic<const Input*> currentInput { nullptr };
// Set in main before the handlers are installed; the handler only reads it.
std::string crashPath;

// Writes the current input to crashPath, then restores the default action and raises the signal
// again, so the process still ends by that signal. A crash before the first run writes nothing.
extern "C" void writeCrashInput (int signalNumber)
{
    // Only async-signal-safe calls here.
    if (const auto* input = currentInput.load())
    {
        // O_TRUNC makes a later crash replace an earlier crash-input.
        const int fd = ::open (crashPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (fd, input->data(), input->size());
            ::close (fd);
        }
        // sizeof (message) - 1 leaves out the terminating NUL.
        static const char message[] = "the input that crashed the target was written to the artifact folder\n";
        [[maybe_unused]] const auto shown = ::write (2, message, sizeof (message) - 1);
    }
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}

// Aborts when one input runs for longer than the timeout, leaving the input behind.
class Watchdog
{
public:
    // thread is declared last, so it starts only after timeout, path and the atomics are
    // initialised.
    Watchdog (int timeoutSeconds, std::string artifactPath)
        : timeout (timeoutSeconds), path (std::move (artifactPath)), thread ([this] { watch(); })
    {
    }

    // The thread sees finished within one 200 ms sleep, so the join waits at most about that long.
    ~Watchdog()
    {
        finished = true;
        thread.join();
    }

    void run (const Input& input)
    {
        // started is stored before running becomes true, so a watch that sees running also sees
        // this input's start time and pointer.
        current = &input;
        currentInput = &input;
        started = std::chrono::steady_clock::now().time_since_epoch().count();
        running = true;
        LLVMFuzzerTestOneInput (input.data(), input.size());
        running = false;
    }

private:
    void watch()
    {
        while (! finished)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            // The timeout is converted to steady_clock ticks to compare with the raw counts.
            // Because of the 200 ms polling, the abort comes up to about 0.2 s after the limit.
            const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::seconds (timeout)).count();
            if (running && now - started.load() > limit)
            {
                {
                    // The inner scope closes and flushes the file before std::abort, which runs no
                    // destructors.
                    std::ofstream out (path, std::ios::binary);
                    out.write (reinterpret_cast<const char*> (current.load()->data()), (std::streamsize) current.load()->size());
                }
                std::fprintf (stderr, "an input ran for more than %d s; written to %s\n", timeout, path.c_str());
                // The abort raises SIGABRT, so writeCrashInput also writes this input to
                // crash-input.
                std::abort();
            }
        }
    }

    const int timeout;
    const std::string path;
    std::atomic<const Input*> current { nullptr };
    std::atomic<long long> started { 0 };
    std::atomic<bool> running { false }, finished { false };
    std::thread thread;
};
} // namespace

// Defaults are 2000 mutation runs, seed 1, a 20 s timeout and artifacts in the current folder.
int main (int argc, char** argv)
{
    long runs = 2000;
    unsigned seed = 1;
    int timeout = 20;
    std::string artifactPrefix = "./";
    std::vector<std::string> folders, dictionary;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // rfind (..., 0) == 0 tests for a prefix. Unknown dash options are ignored, and any other
        // argument is a folder.
        if (arg.rfind ("-runs=", 0) == 0)
            runs = std::stol (arg.substr (6));
        else if (arg.rfind ("-seed=", 0) == 0)
            seed = (unsigned) std::stoul (arg.substr (6));
        else if (arg.rfind ("-dict=", 0) == 0)
            dictionary = readDictionary (arg.substr (6));
        else if (arg.rfind ("-timeout=", 0) == 0)
            timeout = std::stoi (arg.substr (9));
        else if (arg.rfind ("-artifact_prefix=", 0) == 0)
            artifactPrefix = arg.substr (17);
        else if (arg.rfind ("-", 0) != 0)
            folders.push_back (arg);
    }

    std::vector<Input> seeds;
    for (const auto& folder : folders)
    {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        // With the error_code overload, a missing or unreadable folder adds no files instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator (folder, error))
            if (entry.is_regular_file())
                files.push_back (entry.path());
        // Sorting makes the seed order, and so a seeded run, independent of the order the file
        // system lists them.
        std::sort (files.begin(), files.end());

        for (const auto& file : files)
        {
            std::ifstream in (file, std::ios::binary);
            seeds.emplace_back (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
        }
    }

    crashPath = artifactPrefix + "crash-input";
    // SIGABRT is included so the aborts from FUZZ_CHECK and from the watchdog also leave the input
    // behind.
    for (int signalNumber : { SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL })
        ::signal (signalNumber, writeCrashInput);

    // Every seed and regression input as it is, then mutations of them.
    Watchdog watchdog (timeout, artifactPrefix + "timeout-input");
    long executed = 0;
    for (const auto& input : seeds)
    {
        watchdog.run (input);
        ++executed;
    }

    std::mt19937 rng (seed);
    for (long i = 0; i < runs; ++i)
    {
        // With no seeds, every mutation starts from an empty input.
        Input input = seeds.empty() ? Input {} : seeds[std::uniform_int_distribution<size_t> (0, seeds.size() - 1) (rng)];
        mutate (input, rng, seeds, dictionary);
        watchdog.run (input);
        ++executed;
    }

    std::printf ("executed %ld inputs (%zu from the folders)\n", executed, seeds.size());
    return seeds.empty() ? 1 : 0;
}
