#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

// Many files rendered with the same settings on worker threads, with one progress bar.

struct BatchItem
{
    juce::File input, output;
    juce::int64 frames = 0; // for the progress bar; 0 when unknown
};

/** Renders one item; adds the frames it has done to `framesDone` as it goes. Returns the exit
    code, 0 when done; messages go to the error stream as "<input>: <message>". */
using RenderOne = std::function<int (const BatchItem& item, std::atomic<juce::int64>& framesDone)>;

struct BatchResult
{
    int exitCode = 0;     // the first failing item's code, or 0
    int failed = 0;
    double seconds = 0.0; // wall-clock time of the whole batch
};

/** Runs `render` over the items on `jobs` threads (each thread takes the next item when it is
    free). With `progress`, draws one bar over all items on the error stream. */
BatchResult runBatch (const std::vector<BatchItem>& items, int jobs, bool progress, const RenderOne& render);
