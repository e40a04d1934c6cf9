#include "tests/driver/screen_frames.h"

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <set>

struct ScreenGrabber {
    HDC screen, memory;
    HBITMAP bitmap;
    HGDIOBJ old;
    void* bits;
    int width, height;
};

ScreenGrabber* openGrabber() {
    ScreenGrabber* g = new ScreenGrabber();
    g->width = GetSystemMetrics(SM_CXSCREEN);
    g->height = GetSystemMetrics(SM_CYSCREEN);
    g->screen = GetDC(nullptr);
    g->memory = CreateCompatibleDC(g->screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = g->width;
    info.bmiHeader.biHeight = -g->height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    g->bitmap = CreateDIBSection(g->screen, &info, DIB_RGB_COLORS, &g->bits, nullptr, 0);
    g->old = SelectObject(g->memory, g->bitmap);
    return g;
}

void grabScreen(ScreenGrabber* g, ScreenFrame* frame) {
    BitBlt(g->memory, 0, 0, g->width, g->height, g->screen, 0, 0, SRCCOPY);
    GdiFlush();
    frame->tick = GetTickCount();
    frame->width = g->width;
    frame->rows = (g->height + 1) / 2;
    frame->pixels.resize(static_cast<size_t>(frame->width) * frame->rows);
    const uint32_t* bits = static_cast<const uint32_t*>(g->bits);
    for (int r = 0; r < frame->rows; ++r)
        for (int x = 0; x < g->width; ++x)
            frame->pixels[static_cast<size_t>(r) * g->width + x] = bits[static_cast<size_t>(2 * r) * g->width + x] & 0xFFFFFF;
}

void closeGrabber(ScreenGrabber* g) {
    SelectObject(g->memory, g->old);
    DeleteObject(g->bitmap);
    DeleteDC(g->memory);
    ReleaseDC(nullptr, g->screen);
    delete g;
}

void writeFrames(const char* folder, int slide, const std::vector<const ScreenFrame*>& frames) {
    for (size_t k = 0; k < frames.size(); ++k) {
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%s\\slide%d-%03u.ppm", folder, slide, static_cast<unsigned>(k));
        FILE* file = fopen(name, "wb");
        if (!file) continue;
        fprintf(file, "P6 %d %d 255\n", frames[k]->width, frames[k]->rows);
        for (uint32_t pixel : frames[k]->pixels) {
            unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                    static_cast<unsigned char>(pixel)};
            fwrite(rgb, 1, 3, file);
        }
        fclose(file);
    }
}

namespace {

// A page as it looks at rest: its rectangle on the screen it was grabbed from.
struct Picture {
    const ScreenFrame* source;
    RECT rect;
    int width() const { return rect.right - rect.left; }
    int top() const { return rect.top + (rect.top & 1); }  // first grabbed row
    uint32_t at(int px, int y) const { return source->at(rect.left + px, y); }
    struct Sample { int px, y; uint32_t colour; };
    std::vector<Sample> ink;  // pixels unlike the page's own colour: text, edges
};

Picture picture(const ScreenFrame& source, const RECT& rect) {
    Picture p{&source, rect, {}};
    std::map<uint32_t, int> counts;
    for (int y = p.top(); y < rect.bottom; y += 2)
        for (int px = 0; px < p.width(); ++px) ++counts[p.at(px, y)];
    uint32_t face = 0;
    int most = 0;
    for (const auto& c : counts)
        if (c.second > most) most = c.second, face = c.first;
    std::vector<Picture::Sample> all;
    for (int y = p.top(); y < rect.bottom; y += 2)
        for (int px = 0; px < p.width(); ++px)
            if (p.at(px, y) != face) all.push_back({px, y, p.at(px, y)});
    const size_t wanted = 800;
    size_t stride = all.size() > wanted ? all.size() / wanted : 1;
    for (size_t i = 0; i < all.size(); i += stride) p.ink.push_back(all[i]);
    return p;
}

const double LOCATED = 0.15;  // a page drawn whole leaves a caret or focus frame at most

struct Place {
    int x = 0;
    double score = 1.0;  // share of the page's ink that differs there
};

// Where on its row the picture's ink matches the frame: of the places where little of
// the ink differs, the one where most of it matches. A sliver at the screen's edge has
// little ink to go by; the check of every pixel that follows makes up for it.
Place locate(const Picture& p, const ScreenFrame& f) {
    Place best;
    int bestMatches = 0;
    for (int x = -p.width() + 1; x < f.width; ++x) {
        int seen = 0, differ = 0;
        for (const Picture::Sample& s : p.ink) {
            int sx = x + s.px;
            if (sx < 0 || sx >= f.width) continue;
            ++seen;
            if (f.at(sx, s.y) != s.colour) ++differ;
        }
        if (seen == 0) continue;
        double score = static_cast<double>(differ) / seen;
        if (score <= LOCATED && seen - differ > bestMatches) {
            best.x = x, best.score = score;
            bestMatches = seen - differ;
        }
    }
    return best;
}

}  // namespace

SlideVerdict checkSlideFrames(const ScreenFrame& before, const RECT& oldRect, const ScreenFrame& after,
                              const RECT& newRect, const std::vector<ScreenFrame>& frames) {
    SlideVerdict verdict;
    verdict.frames = static_cast<int>(frames.size());
    Picture pages[2] = {picture(before, oldRect), picture(after, newRect)};
    const int width = before.width, rows = before.rows;
    const size_t count = static_cast<size_t>(width) * rows;

    // Located page of each frame: which (0 old, 1 new, -1 none) and where.
    std::vector<int> which(frames.size(), -1);
    std::vector<int> where(frames.size(), 0);
    std::set<int> places[2];
    for (size_t k = 0; k < frames.size(); ++k) {
        Place found[2] = {locate(pages[0], frames[k]), locate(pages[1], frames[k])};
        int best = found[0].score <= found[1].score ? 0 : 1;
        if (found[best].score <= LOCATED) {
            which[k] = best;
            where[k] = found[best].x;
            places[best].insert(found[best].x);
        }
    }
    verdict.oldPlaces = static_cast<int>(places[0].size());
    verdict.newPlaces = static_cast<int>(places[1].size());

    // The background: the screen outside the page at rest, before and after; under both
    // pages, what the frames show farthest from the page they show.
    std::vector<uint32_t> ground(count);
    std::vector<int> distance(count, -1);  // -1 unknown
    auto inRect = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(r) * width + x;
            if (!inRect(oldRect, x, 2 * r)) ground[i] = before.pixels[i], distance[i] = 1 << 30;
            else if (!inRect(newRect, x, 2 * r)) ground[i] = after.pixels[i], distance[i] = 1 << 30;
        }
    auto pageRect = [&](size_t k) {
        RECT r = which[k] < 0 ? RECT{0, 0, 0, 0} : pages[which[k]].rect;
        OffsetRect(&r, where[k] - r.left, 0);
        return r;
    };
    for (size_t k = 0; k < frames.size(); ++k) {
        RECT pr = pageRect(k);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < width; ++x) {
                size_t i = static_cast<size_t>(r) * width + x;
                if (distance[i] == 1 << 30 || inRect(pr, x, 2 * r)) continue;
                if (which[k] < 0) continue;  // a frame with no page found shows nothing sure
                int d = x < pr.left ? pr.left - x : x - pr.right + 1;
                if (d > distance[i]) ground[i] = frames[k].pixels[i], distance[i] = d;
            }
    }

    char line[200];
    for (size_t k = 0; k < frames.size(); ++k) {
        const ScreenFrame& f = frames[k];
        RECT pr = pageRect(k);
        long inside = 0, insideDiffer = 0, outsideDiffer = 0;
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < width; ++x) {
                size_t i = static_cast<size_t>(r) * width + x;
                if (inRect(pr, x, 2 * r)) {
                    ++inside;
                    if (f.pixels[i] != pages[which[k]].at(x - pr.left, 2 * r)) ++insideDiffer;
                } else if (distance[i] >= 0 && f.pixels[i] != ground[i]) {
                    ++outsideDiffer;
                }
            }
        if (getenv("JOV_SLIDE_TRACE"))
            printf("slide-trace %u t %u page %d x %d in %ld/%ld out %ld\n", static_cast<unsigned>(k), frames[k].tick, which[k], where[k],
                   insideDiffer, inside, outsideDiffer);
        // A caret or a focus frame may differ; text drawn twice or a page not yet painted
        // differs in far more.
        if (insideDiffer > inside / 50) {
            snprintf(line, sizeof line, "frame %u: the %s page at x %d differs in %ld of %ld pixels",
                     static_cast<unsigned>(k), which[k] ? "new" : "old", where[k], insideDiffer, inside);
            verdict.faults.push_back(line);
        }
        if (outsideDiffer > 0) {
            snprintf(line, sizeof line, "frame %u: %ld pixels beside the %s differ from the background",
                     static_cast<unsigned>(k), outsideDiffer, which[k] < 0 ? "background alone" : "page");
            verdict.faults.push_back(line);
        }
    }
    return verdict;
}
