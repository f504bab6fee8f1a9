// The reordering model of a power cut, for the image tests. A host's file system may put the
// writes made since the last completed sync on the disk in any order, each whole or not at
// all; a sync waits for all of them. A cut then leaves every write before the last sync that
// completed, and any subset of the writes after it. The subset lands in the order the writes
// were made: a later write to the same bytes replaces an earlier one in the host's cache, so
// the earlier never lands over it.
//
// The bound: an epoch (the writes between two syncs) of up to ALL_MAX writes is tried in every
// one of its 2^n subsets; a longer one in every prefix, every subset missing one write, every
// subset of one write, and SAMPLES seeded random subsets.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "machine/disk/image_file.h"

namespace reorder {

using Bytes = std::vector<uint8_t>;

constexpr size_t ALL_MAX = 8, SAMPLES = 200;

// The writes of the log, grouped by the syncs between them.
inline std::vector<std::vector<const ImageFileEvent*>> epochs(
    const std::vector<ImageFileEvent>& log) {
    std::vector<std::vector<const ImageFileEvent*>> out(1);
    for (const ImageFileEvent& e : log) {
        if (e.sync) {
            if (!out.back().empty()) out.emplace_back();
        } else {
            out.back().push_back(&e);
        }
    }
    if (out.back().empty() && out.size() > 1) out.pop_back();
    return out;
}

inline void apply(Bytes& b, const ImageFileEvent& e) {
    if (b.size() < e.at + e.bytes.size()) b.resize(size_t(e.at + e.bytes.size()), 0);
    std::copy(e.bytes.begin(), e.bytes.end(), b.begin() + long(e.at));
}

// The subsets of an epoch of `n` writes that are tried, as masks over them.
inline std::vector<std::vector<bool>> subsets(size_t n, uint32_t seed) {
    std::set<std::vector<bool>> out;
    if (n <= ALL_MAX) {
        for (uint64_t m = 0; m < (uint64_t(1) << n); m++) {
            std::vector<bool> mask(n);
            for (size_t i = 0; i < n; i++) mask[i] = (m >> i) & 1;
            out.insert(mask);
        }
    } else {
        for (size_t k = 0; k <= n; k++) {
            std::vector<bool> prefix(n, false), missing(n, true), alone(n, false);
            for (size_t i = 0; i < k; i++) prefix[i] = true;
            out.insert(prefix);
            if (k < n) {
                missing[k] = false;
                alone[k] = true;
                out.insert(missing);
                out.insert(alone);
            }
        }
        std::mt19937 rng(seed);
        for (size_t k = 0; k < SAMPLES; k++) {
            std::vector<bool> mask(n);
            for (size_t i = 0; i < n; i++) mask[i] = rng() & 1;
            out.insert(mask);
        }
    }
    return {out.begin(), out.end()};
}

// Calls `visit` with every state a cut may leave of a file that held `pristine` before the
// writes of `log`; the label says which. Returns how many states were visited.
inline size_t for_each_state(const Bytes& pristine, const std::vector<ImageFileEvent>& log,
                             const std::function<void(const Bytes&, const std::string&)>& visit) {
    Bytes base = pristine;
    size_t states = 0;
    const auto groups = epochs(log);
    for (size_t e = 0; e < groups.size(); e++) {
        const auto& w = groups[e];
        for (const std::vector<bool>& mask : subsets(w.size(), uint32_t(e + 1))) {
            // The empty subset of a later epoch is the whole of the one before it.
            if (e > 0 && std::find(mask.begin(), mask.end(), true) == mask.end()) continue;
            Bytes state = base;
            std::string label = "epoch " + std::to_string(e + 1) + "/" +
                                std::to_string(groups.size()) + ", writes landed:";
            for (size_t i = 0; i < w.size(); i++)
                if (mask[i]) {
                    apply(state, *w[i]);
                    label += " " + std::to_string(i + 1);
                }
            label += " of " + std::to_string(w.size());
            visit(state, label);
            states++;
        }
        for (const ImageFileEvent* ev : w) apply(base, *ev);
    }
    return states;
}

// The file at `path` made to hold `state`, writing only where `log` wrote (the rest of the
// file is `pristine`'s, as the caller left it) and cutting it to the state's size.
inline void put_state(const std::string& path, const Bytes& state,
                      const std::vector<ImageFileEvent>& log) {
    {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        for (const ImageFileEvent& e : log) {
            if (e.sync || e.at >= state.size()) continue;
            const size_t n = std::min<size_t>(e.bytes.size(), state.size() - size_t(e.at));
            f.seekp(std::streamoff(e.at));
            f.write(reinterpret_cast<const char*>(state.data() + e.at), std::streamsize(n));
        }
    }
    std::filesystem::resize_file(path, state.size());
}

}  // namespace reorder
