#pragma once

// The fixed settings of every fuzzy search. No caller can change them.
struct FuzzySearchConfig {
    // Checked to lie within 0.0 … 1.0 and handed to the processors; no ranking step reads it.
    static constexpr double strictThreshold = 0.88;
    // The lowest combined score that is kept (inclusive).
    static constexpr double typeThreshold = 0.72;
    // Item count from which the ranking moves to a worker thread.
    static constexpr int parallelThreshold = 1000;
    // The most results a search returns.
    static constexpr int maxResults = 500;

    // Longest query accepted, in UTF-16 code units.
    static constexpr int maxQueryLength = 50000;
    // How long a search waits for its processor before ranking on the calling thread.
    static constexpr int processorTimeLimitMs = 30000;
};
