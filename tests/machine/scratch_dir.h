// A fresh directory for the files a test writes, removed with the machine halted afterwards.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "machine/machine.h"
#include "tests/support/portable.h"

class ScratchDirTest : public ::testing::Test {
   protected:
    std::string dir;
    void SetUp() override {
        dir = scratch_dir_make("zrs-machine");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        machine_halt();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Writes `n` bytes from `data` as `name` in the directory; returns its path.
    std::string write_bytes(const std::string& name, const void* data, size_t n) const {
        std::string p = dir + "/" + name;
        std::ofstream(p, std::ios::binary)
            .write(static_cast<const char*>(data), std::streamsize(n));
        return p;
    }
};
