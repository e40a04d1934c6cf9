#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include "install/earlier_install.h"
#include "common/sha256.h"

namespace {

// An earlier log of product on disk, scrambled as the setup writes it.
std::string writeEarlierLog(const char* product, const std::string& records) {
    std::string text = "JovSetupInstallLog=\"1\",\"0\"\r\nName=\"" + std::string(product) +
                       "\"\r\nVersion=\"1.0.1\"\r\nDatestamp=\"01 Jan 2020 10:00:00\"\r\n" + records;
    scrambleLogBytes(reinterpret_cast<unsigned char*>(&text[0]), text.size());
    std::string path = testing::TempDir() + "earlier.jsi";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
}

std::string digestOfFile(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    std::string bytes;
    for (int c; (c = fgetc(f)) != EOF;) bytes.push_back(static_cast<char>(c));
    fclose(f);
    char hex[SHA256_HEX_CAPACITY];
    sha256HexOf(bytes.data(), bytes.size(), hex);
    return hex;
}

enum Voucher { RIGHT_DIGEST, OTHER_DIGEST, NO_DIGEST };

std::string carried(const char* earlierProduct, const std::string& records, Voucher voucher = RIGHT_DIGEST) {
    std::string path = writeEarlierLog(earlierProduct, records);
    std::string digest = voucher == RIGHT_DIGEST ? digestOfFile(path) : voucher == OTHER_DIGEST ? std::string(64, 'a') : "";
    InstallLog log;
    createInstallLog(&log, INSTALL_LOG_INITIAL_CAPACITY);
    LogRecords earlier;
    if (loadEarlierLog(path.c_str(), "Jov AudioVision 2", digest.c_str(), &earlier) == 0) {
        carryEarlierCreations(&log, earlier);
        freeLogRecords(&earlier);
    }
    std::string text = log.text;
    discardInstallLog(&log);
    remove(path.c_str());
    return text;
}

TEST(EarlierInstall, WhatItCreatedIsCarriedAndWhatItFoundIsNot) {
    std::string created = "CD=\"C:\\P\",\"c\"\r\nCK=\"HKCR\\.jov\",\"c\"\r\nWU=\"HKCR\\.jov\",\"c\"\r\n"
                          "WV=\"HKLM\\Software\\J\\P\\SeenDemo\",\"c\"\r\nWL=\"C:\\G\\Jov.lnk\",\"f\"\r\n";
    std::string found = "CD=\"C:\\G\",\"e\"\r\nWF=\"C:\\P\\JovAV.exe\",\"c\"\r\nWF=\"C:\\P\\a.txt\",\"r\"\r\n"
                        "FNF=\"C:\\P\\Help\\ReadMe.txt\"\r\nWU=\"HKCR\\.mp3\",\"o\"\r\nCK=\"HKCR\\mp3file\",\"e\"\r\n";
    EXPECT_EQ(created, carried("Jov AudioVision 2", created + found));
    EXPECT_EQ("", carried("Another Product", created));
    EXPECT_EQ("", carried("Jov AudioVision 2", created + "CD=\"cut short"));  // not a log
}

// The earlier log lies in a folder others may write: one whose bytes the Uninstall
// entry does not vouch for could name any key as the product's.
TEST(EarlierInstall, OnlyALogItsUninstallEntryVouchesForIsRead) {
    std::string planted = "CK=\"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\",\"c\"\r\n";
    EXPECT_EQ(planted, carried("Jov AudioVision 2", planted, RIGHT_DIGEST));
    EXPECT_EQ("", carried("Jov AudioVision 2", planted, OTHER_DIGEST));
    EXPECT_EQ("", carried("Jov AudioVision 2", planted, NO_DIGEST));
}

}  // namespace
