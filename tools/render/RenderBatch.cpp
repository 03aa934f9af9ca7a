/*
 * Renders a list of items on a pool of threads, each claiming the next unclaimed index from a
 * shared atomic counter until the list runs out. Workers add to shared atomic counts of frames,
 * finished files and failures, while the calling thread redraws a progress bar from those counts
 * every 100 ms and then joins the pool.
 */
#include "RenderBatch.h"

#include <cstdio>
#include <mutex>
#include <thread>

BatchResult runBatch (const std::vector<BatchItem>& items, int jobs, bool progress, const RenderOne& render)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::atomic<size_t> next { 0 };
    std::atomic<juce::int64> framesDone { 0 };
    std::atomic<int> filesDone { 0 }, failed { 0 };
    std::mutex resultLock;
    int firstFailure = 0;

    juce::int64 totalFrames = 0;
    for (const auto& item : items)
        totalFrames += item.frames;

    auto worker = [&]
    {
        for (size_t i = next++; i < items.size(); i = next++)
        {
            const int code = render (items[i], framesDone);
            if (code != 0)
            {
                ++failed;
                const std::lock_guard<std::mutex> lock (resultLock);
                // firstFailure holds whichever failure is recorded first in time, not the one of
                // lowest index; the lock keeps two workers from both seeing zero.
                if (firstFailure == 0)
                    firstFailure = code;
            }
            ++filesDone;
        }
    };

    // At least one thread even for no items, and never more threads than items.
    const int threads = juce::jlimit (1, (int) std::max<size_t> (1, items.size()), jobs);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back (worker);

    // The calling thread draws the bar until every worker has finished.
    while (progress && filesDone.load() < (int) items.size())
    {
        // With no known frame counts the bar follows finished files; frame progress is clamped to
        // at most 1.
        const double fraction = totalFrames > 0 ? juce::jlimit (0.0, 1.0, (double) framesDone.load() / (double) totalFrames)
                                                : (double) filesDone.load() / (double) items.size();
        const int width = 40, filled = (int) (fraction * width);
        std::fprintf (stderr, "\r[%s%s] %3d%%  %d/%d files", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (width - filled), '.').c_str(), (int) (fraction * 100.0), filesDone.load(),
                      (int) items.size());
        std::fflush (stderr);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    for (auto& t : pool)
        t.join();
    if (progress)
        std::fprintf (stderr, "\r[%s] 100%%  %d/%d files\n", std::string (40, '#').c_str(), (int) items.size(), (int) items.size());

    return { firstFailure, failed.load(), (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 };
}
