// The setup program's reader and decoder on the demo albums, as built for Windows:
// each track supplied from memory as the sound player does must equal what the
// host tool decodes from the same album.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "sound/album_track.h"
#include "tests/layer3/raw_files.h"

namespace {

TEST(AlbumOnWindows, TracksMatchTheHostDecode) {
    struct Expect { const char* album; uint16_t tracks; };
    const Expect albums[] = {{"JL_sig-b", 1}, {"JovSetupDJFX", 3}};
    buildDecoderTables();
    for (const Expect& e : albums) {
        std::vector<uint8_t> bytes = readBytes(std::string(DEMO_DIR) + "/" + e.album + ".jov");
        Album* album = openAlbum(nullptr, bytes.data(), (uint32_t)bytes.size());
        ASSERT_NE(album, nullptr) << e.album;
        for (uint16_t t = 0; t < e.tracks; ++t) {
            SCOPED_TRACE(std::string(e.album) + " track " + std::to_string(t));
            std::vector<uint8_t> reference =
                readBytes(std::string(DEMO_DIR) + "/" + e.album + "-" + std::to_string(t) + ".raw");
            AlbumTrack* track = openTrack(album, t, TRACK_USE_INFO);
            ASSERT_NE(track, nullptr);
            uint32_t length = track->info.playLength;
            ASSERT_EQ(reference.size(), 4u * length);
            // In the player's portions: 8192 pairs a buffer.
            std::vector<int16_t> pcm(2 * (size_t)length);
            for (uint32_t at = 0; at < length; at += 8192)
                supply(track, pcm.data() + 2 * at, at, length - at < 8192 ? length - at : 8192);
            int worst = 0;
            for (size_t k = 0; k < pcm.size(); ++k) {
                int expected = (int16_t)(reference[2 * k] | reference[2 * k + 1] << 8);
                int d = pcm[k] - expected;
                if (d < 0) d = -d;
                if (d > worst) worst = d;
            }
            EXPECT_EQ(worst, 0);
            closeTrack(track);
        }
        closeAlbum(album);
    }
}

}  // namespace
