// The viewer with real connections: what the server sees of pointer and wheel events in
// both layouts, what reaches the screen, and the idle viewer.
#include "viewer_fixture.h"

#include <FL/Fl_Pack.H>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/rfb_peer.h"
#include "viewer/layout.h"
#include "viewer/x_blit.h"

namespace {

TEST_F(ViewerTest, ScrollLayoutMapsClicksThroughTheScrollOffset)
{
    TNTestServer* server = startServerOfSize(1200, 900);
    HostItem* itm = showHost(server, 's');
    Fl_Scroll* scroller = app->scroller;
    EXPECT_EQ(app->vncViewer->w(), 1200);
    EXPECT_EQ(app->vncViewer->h(), 900);
    EXPECT_EQ(scroller->type(), Fl_Scroll::BOTH);

    scroller->scroll_to(100, 50);
    scroller->redraw();
    Fl::flush();
    server->clearRecords();
    click(scroller->x() + 10, scroller->y() + 20, 1);
    EXPECT_TRUE(waitForPointer(server, 110, 70, 1));
    EXPECT_TRUE(waitForPointer(server, 110, 70, 0));
    // The release asks for an update of what the click changed.
    EXPECT_TRUE(waitFor([server] { return server->updateRequests() > 0; }));

    // Shown again later, the connection comes back at the place it was left.
    tnHideShownConnection(*app->vncViewer);
    EXPECT_EQ(scroller->xposition(), 0);
    tnShowConnection(*app->vncViewer, tnVncOf(itm));
    EXPECT_EQ(scroller->xposition(), 100);
    EXPECT_EQ(scroller->yposition(), 50);
}

TEST_F(ViewerTest, ScaledLayoutMapsViewerCornersToRemoteCorners)
{
    TNTestServer* server = startServerOfSize(1920, 1080);
    showHost(server, 'z');
    VncViewer* viewer = app->vncViewer;
    // 1920 x 1080 into 827 x 700: bound by the width.
    EXPECT_EQ(viewer->w(), 827);
    EXPECT_EQ(viewer->h(), 465);
    EXPECT_EQ(viewer->x(), app->scroller->x());

    server->clearRecords();
    click(viewer->x() + viewer->w() - 1, viewer->y() + viewer->h() - 1, 3);
    EXPECT_TRUE(waitForPointer(server, 1919, 1079, 4));
    EXPECT_TRUE(waitForPointer(server, 1919, 1079, 0));
    click(viewer->x(), viewer->y(), 1);
    EXPECT_TRUE(waitForPointer(server, 0, 0, 1));
    // A drag that leaves the viewer stays on the remote screen's edge.
    tnTestSetMouseState(viewer->x() + 5, viewer->y() + 5, 1, 0, true);
    Fl::handle(FL_PUSH, app->viewerWindow);
    tnTestSetMouseState(viewer->x() + viewer->w() + 40, viewer->y() + 5, 1, 0, true);
    Fl::handle(FL_DRAG, app->viewerWindow);
    EXPECT_TRUE(waitForPointer(server, 1919, 11, 1));
    tnTestSetMouseState(viewer->x() + viewer->w() + 40, viewer->y() + 5, 1, 0, false);
    Fl::handle(FL_RELEASE, app->viewerWindow);
    EXPECT_TRUE(waitForPointer(server, 1919, 11, 0));
}

TEST_F(ViewerTest, WheelIsButtonsFourAndFiveAndTheMiddleButtonStaysLocal)
{
    TNTestServer* server = startServer();
    showHost(server, 'f');
    const int x = app->vncViewer->x() + 5;
    const int y = app->vncViewer->y() + 5;
    move(x, y); // enters the viewer
    move(x, y);
    EXPECT_TRUE(waitForPointer(server, 5, 5, 0));

    server->clearRecords();
    wheel(x, y, -1); // away from the user
    EXPECT_TRUE(waitFor([server] { return server->pointerEvents().size() >= 2; }));
    EXPECT_EQ(masks(server), (std::vector<int>{8, 0}));

    server->clearRecords();
    wheel(x, y, 1); // towards the user
    EXPECT_TRUE(waitFor([server] { return server->pointerEvents().size() >= 2; }));
    EXPECT_EQ(masks(server), (std::vector<int>{16, 0}));

    // The middle button goes nowhere (the toolkit's pointer moves after a release do, with
    // no button); a left click after it shows the server is listening.
    server->clearRecords();
    click(x, y, 2);
    click(x, y, 1);
    EXPECT_TRUE(waitForPointer(server, 5, 5, 1));
    EXPECT_TRUE(waitForPointer(server, 5, 5, 0));
    for (int mask : masks(server))
        EXPECT_EQ(mask & 2, 0);

    // With the option on, the middle button is RFB button 2, pressed and released.
    appOptions.sendMiddleButton = true;
    server->clearRecords();
    click(x, y, 2);
    EXPECT_TRUE(waitForPointer(server, 5, 5, 2));
    EXPECT_TRUE(waitForPointer(server, 5, 5, 0));
    appOptions.sendMiddleButton = false;

    // Moving and wheeling keep a scan going; a click ends it.
    app->isScanning = true;
    move(x + 1, y);
    wheel(x, y, 1);
    EXPECT_TRUE(app->isScanning);
    click(x, y, 1);
    EXPECT_FALSE(app->isScanning);
}

TEST_F(ViewerTest, EmptyViewerTakesNoEvents)
{
    TNTestServer* server = startServer();
    showHost(server, 'f');
    tnHideShownConnection(*app->vncViewer);
    EXPECT_EQ(app->vncViewer->vnc, nullptr);
    EXPECT_EQ(app->vncViewer->w(), 0);
    EXPECT_EQ(app->scroller->type(), 0);
    server->clearRecords();
    VncViewer* viewer = app->vncViewer;
    for (int event : {FL_PUSH, FL_RELEASE, FL_DRAG, FL_MOVE, FL_MOUSEWHEEL, FL_ENTER, FL_FOCUS, FL_KEYDOWN,
                      FL_KEYUP, FL_SHORTCUT, FL_PASTE}) {
        SCOPED_TRACE(event);
        EXPECT_EQ(viewer->handle(event), 0);
    }
    tnTestPump(0.2);
    EXPECT_TRUE(server->pointerEvents().empty());
    EXPECT_TRUE(server->keyEvents().empty());
    EXPECT_TRUE(server->cutTexts().empty());
}

TEST_F(ViewerTest, ScreenShowsTheServerPatternOneToOneAndScaled)
{
    TNTestServer* server = startServer(); // 64 x 48
    HostItem* itm = showHost(server, 'f');
    const int ox = app->scroller->x();
    const int oy = app->scroller->y();
    // 1:1: every pixel in place (polled: the library may still be replacing its frame
    // buffer after the handshake, and the full update that follows brings the pixels).
    auto wrongPixels = [ox, oy] {
        const std::vector<Rgb> shot = screen(ox, oy, 64, 48);
        int wrong = shot.size() == 64u * 48u ? 0 : 1;
        for (int y = 0; y < 48 && !wrong; y++) {
            for (int x = 0; x < 64; x++)
                wrong += !near(shot[y * 64 + x], patternAt(x, y));
        }
        return wrong;
    };
    EXPECT_TRUE(waitFor([&] { return wrongPixels() == 0; }, 3)) << wrongPixels() << " pixels differ";

    // Scaled up to 827 x 620: sample points land on the pixel the pointer mapping names.
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "nearest" : "bilinear");
        itm->scaling = 'z';
        itm->scalingFast = fast;
        tnShowConnection(*app->vncViewer, tnVncOf(itm));
        VncViewer* viewer = app->vncViewer;
        ASSERT_EQ(viewer->w(), 827);
        ASSERT_EQ(viewer->h(), 620);
        ASSERT_TRUE(waitFor([itm] { return framePixelIs(itm, 10, 10, patternAt(10, 10)); }));
        viewer->redraw();
        for (int vy : {6, 100, 333, 613}) {
            for (int vx : {6, 200, 414, 820}) {
                const Rgb seen = screenPixel(viewer->x() + vx, viewer->y() + vy);
                const Rgb want = patternAt(vx * 63 / 826, vy * 47 / 619);
                EXPECT_TRUE(near(seen, want, 20)) << vx << "," << vy << ": " << seen.r << " " << seen.g << " "
                                                  << seen.b << " want " << want.r << " " << want.g;
            }
        }
    }
}

TEST_F(ViewerTest, DesktopResizeIsDrawnAndLaidOutWithTheNewSize)
{
    TNTestServer* server = startServer(); // 64 x 48
    HostItem* itm = showHost(server, 'z');
    // Smaller (a stale size would read past the new frame buffer) and of another shape.
    server->resize(96, 24);
    server->fill(255, 0, 0);
    ASSERT_TRUE(waitFor([itm] {
        return tnVncOf(itm)->remoteWidth == 96 && framePixelIs(itm, 95, 23, {255, 0, 0});
    }));
    const VncViewer* viewer = app->vncViewer;
    // Laid out again for the new shape: 827 wide, 827 / 4 high.
    EXPECT_TRUE(waitFor([viewer] { return viewer->w() == 827 && viewer->h() == 206; }, 2))
        << viewer->w() << "x" << viewer->h();
    EXPECT_TRUE(near(screenPixel(viewer->x() + viewer->w() - 1, viewer->y() + viewer->h() - 1), {255, 0, 0}));
    EXPECT_TRUE(near(screenPixel(viewer->x() + 1, viewer->y() + 1), {255, 0, 0}));

    // Scrolled 1:1, the viewer (and with it the scroll range) takes the new size too.
    itm->scaling = 's';
    tnShowConnection(*app->vncViewer, tnVncOf(itm));
    server->resize(1200, 900);
    EXPECT_TRUE(waitFor([viewer] { return viewer->w() == 1200 && viewer->h() == 900; }, 3))
        << viewer->w() << "x" << viewer->h();
}

// Resizes the main window as the window manager does, and lets it lay itself out.
void resizeWindow(int w, int h)
{
    app->resize(0, 0, w, h);
    Fl::check();
}

TEST_F(ViewerTest, PictureFollowsTheWindowWithoutAFullUpdatePerStep)
{
    TNTestServer* server = startServerOfSize(1000, 800);
    HostItem* itm = showHost(server, 'f');
    VncViewer* viewer = app->vncViewer;
    Fl_Scroll* scroller = app->scroller;
    // The remote screen's far corner is on the screen at the viewer's far corner.
    auto farCornerShown = [viewer] {
        return near(screenPixel(viewer->x() + viewer->w() - 1, viewer->y() + viewer->h() - 1), patternAt(999, 799),
                    24);
    };
    // The whole remote screen 1:1 from the area's corner, with no scrollbar left.
    auto wholeAtOrigin = [&] {
        EXPECT_EQ(viewer->w(), 1000);
        EXPECT_EQ(viewer->h(), 800);
        EXPECT_EQ(scroller->xposition(), 0);
        EXPECT_EQ(scroller->yposition(), 0);
        EXPECT_TRUE(near(screenPixel(scroller->x(), scroller->y()), patternAt(0, 0)));
        EXPECT_TRUE(farCornerShown());
        EXPECT_FALSE(scroller->scrollbar.visible());
        EXPECT_FALSE(scroller->hscrollbar.visible());
    };

    // A drag-resize: many steps, each laid out at once, none asking for a full update.
    tnTestPump(0.3);
    const int fullUpdates = server->fullUpdateRequests();
    for (int step = 0; step <= 10; step++) {
        const int w = 1000 - 20 * step, h = 700 - 10 * step;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        resizeWindow(w, h);
        const TNSize want = tnScaledViewerSize(1000, 800, w - 173, h);
        ASSERT_EQ(viewer->w(), want.w);
        ASSERT_EQ(viewer->h(), want.h);
    }
    tnTestPump(0.3);
    EXPECT_EQ(server->fullUpdateRequests(), fullUpdates);
    // Shrunk to 800 x 600 the whole picture is in the 627-pixel-wide area.
    EXPECT_EQ(viewer->w(), 627);
    EXPECT_LE(viewer->x() + viewer->w(), app->w());
    EXPECT_TRUE(farCornerShown());

    // Grown until the screen fits: drawn 1:1 without scrollbars.
    resizeWindow(1280, 1000);
    wholeAtOrigin();

    // Scrolled 1:1: a kept position stays inside the picture whatever the window does.
    itm->scaling = 's';
    resizeWindow(800, 600);
    scroller->scroll_to(389, 216); // the far corner: both scrollbars take 16 pixels
    Fl::flush();
    EXPECT_TRUE(near(screenPixel(scroller->x() + 610, scroller->y() + 583), patternAt(999, 799), 24));
    resizeWindow(900, 650);
    EXPECT_EQ(scroller->xposition(), 1000 - (727 - 16));
    EXPECT_EQ(scroller->yposition(), 800 - (650 - 16));
    EXPECT_TRUE(farCornerShown());
    resizeWindow(1280, 1000);
    wholeAtOrigin();
    // Shown again later, it comes back where the window left it.
    tnHideShownConnection(*app->vncViewer);
    tnShowConnection(*app->vncViewer, tnVncOf(itm));
    EXPECT_EQ(scroller->xposition(), 0);
    tnTestPump(0.3);
    EXPECT_EQ(server->fullUpdateRequests(), fullUpdates + 1);
}

TEST_F(ViewerTest, FullScreenFillsTheWindowAtEverySizeAndReturnsBesideTheList)
{
    TNTestServer* server = startServerOfSize(1000, 800);
    showHost(server, 'f');
    VncViewer* viewer = app->vncViewer;
    Fl_Scroll* scroller = app->scroller;
    app->setFullScreen(true);
    ASSERT_TRUE(viewer->isFullScreen);
    // At once, before any change of the window's size.
    EXPECT_EQ(app->hostList->w(), 0);
    EXPECT_EQ(app->viewerWindow->x(), 0);
    EXPECT_EQ(scroller->w(), kWinW);
    EXPECT_EQ(scroller->h(), kWinH);
    scroller->scroll_to(200, 200);
    Fl::flush();

    resizeWindow(1100, 750);
    EXPECT_EQ(app->hostList->w(), 0);
    EXPECT_EQ(scroller->x(), 0);
    EXPECT_EQ(scroller->w(), 1100);
    EXPECT_EQ(scroller->h(), 750);
    // Still 1:1; the picture now fits across, and down it scrolls to its bottom row at most.
    EXPECT_EQ(viewer->w(), 1000);
    EXPECT_EQ(scroller->xposition(), 0);
    EXPECT_EQ(scroller->yposition(), 800 - 750);
    EXPECT_EQ(app->buttonPack->y(), 750 - 21);

    resizeWindow(900, 650);
    app->setFullScreen(false);
    EXPECT_EQ(app->hostList->x(), 0);
    EXPECT_EQ(app->hostList->h(), 650 - 220);
    EXPECT_EQ(app->viewerWindow->x(), 173);
    EXPECT_EQ(scroller->w(), 900 - 173);
    EXPECT_EQ(scroller->h(), 650);
    const TNSize scaled = tnScaledViewerSize(1000, 800, 900 - 173, 650);
    EXPECT_EQ(viewer->w(), scaled.w);
    EXPECT_EQ(viewer->h(), scaled.h);
    EXPECT_EQ(viewer->x(), scroller->x());
}

TEST_F(ViewerTest, UpdateReachesTheScreenWithoutTheMainLoop)
{
    TNTestServer* server = startServer();
    HostItem* itm = showHost(server, 'f');
    const int ox = app->scroller->x();
    const int oy = app->scroller->y();
    EXPECT_TRUE(waitFor([&] { return near(screenPixel(ox + 20, oy + 20), patternAt(20, 20)); }));

    // Only the toolkit's own waits run, no main loop: the reader's news must wake them.
    server->fill(0, 200, 0);
    bool shown = false;
    for (int i = 0; i < 10 && !shown; i++) {
        Fl::wait(5.0);
        shown = near(screenPixel(ox + 20, oy + 20), {0, 200, 0});
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(framePixelIs(itm, 20, 20, {0, 200, 0}));
}

// A server that changes the screen faster than a screen shows: its updates are drawn
// together, at most one frame each 1/60 s, and the last one reaches the screen.
TEST_F(ViewerTest, UpdatesFasterThanFramesAreDrawnTogetherAndTheLastIsShown)
{
    TNTestServer* server = startServer();
    HostItem* itm = showHost(server, 's');
    const int ox = app->scroller->x();
    const int oy = app->scroller->y();
    ASSERT_TRUE(waitFor([&] { return near(screenPixel(ox + 20, oy + 20), patternAt(20, 20)); }));
    VncObject* vnc = tnVncOf(itm);
    const unsigned updatesBefore = vnc->updatesFinished;
    const unsigned framesBefore = app->vncViewer->framesDrawn;
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; i < 200; i++) {
            server->fillRect(0, 0, 32, 32, 0, static_cast<uint8_t>(i), 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = true;
    });
    for (int i = 0; i < 2000 && !done; i++)
        Fl::wait(0.005);
    changer.join();
    EXPECT_TRUE(waitFor([&] { return near(screenPixel(ox + 10, oy + 10), {0, 199, 100}); }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const unsigned updates = vnc->updatesFinished - updatesBefore;
    const unsigned frames = app->vncViewer->framesDrawn - framesBefore;
    EXPECT_LE(frames, static_cast<unsigned>(seconds * 60) + 2) << updates << " updates in " << seconds << " s";
    EXPECT_LT(frames, updates);
}

// The scripted peers' screen: 64x48 pixels that all differ, sent whole as one Raw update.
constexpr int kPeerW = 64, kPeerH = 48;

Rgb peerPixel(int x, int y)
{
    return {x * 4, y * 5, (x * 7 + y * 3) & 0xFF};
}

TNBytes peerScreenUpdate()
{
    TNBytes update = tnrfb::updateHeader(1).append(tnrfb::rectHeader(0, 0, kPeerW, kPeerH, tnrfb::encRaw));
    for (int y = 0; y < kPeerH; y++) {
        for (int x = 0; x < kPeerW; x++) {
            const Rgb p = peerPixel(x, y);
            tnRawPixel(update, p.r, p.g, p.b);
        }
    }
    return update;
}

// A hidden connection keeps only the library's frame buffer; showing it copies that into
// the picture the window draws. This server sends one screen, when the handshake asks for
// it, and nothing after: whatever the window shows comes from the frame buffer, and must
// be that screen exactly (as exactly as the display keeps colours: the suite also runs this
// on a display of 16 bits a pixel, whose pixels are converted), the first time and again
// after the host was hidden.
TEST_F(ViewerTest, HiddenHostKeepsNoPictureAndIsShownExactlyFromItsFrameBuffer)
{
    constexpr int width = kPeerW, height = kPeerH;
    TNScriptedPeer peer(TNPeerScript::handshake(width, height).expectMessage(3).send(peerScreenUpdate()).hold());
    VncObject* vnc = connectHidden(peer, "still");
    ASSERT_NE(vnc, nullptr);
    // The bytes of pixels the picture has of its own, and whether it has any.
    const auto pictureBytes = [vnc](bool* hasPixels = nullptr) {
        std::lock_guard<std::mutex> hold(vnc->pictureLock);
        if (hasPixels)
            *hasPixels = vnc->picture.hasPixels();
        return vnc->picture.ownBytes();
    };
    bool hasPixels = true;
    EXPECT_EQ(pictureBytes(&hasPixels), 0u) << "a connection never shown has no picture";
    EXPECT_FALSE(hasPixels);

    const int ox = app->scroller->x();
    const int oy = app->scroller->y();
    const int tolerance = screenTolerance();
    const auto wrongPixels = [&] {
        const std::vector<Rgb> shot = screen(ox, oy, width, height);
        int wrong = shot.size() == size_t(width) * height ? 0 : 1;
        for (int y = 0; y < height && !wrong; y++) {
            for (int x = 0; x < width; x++)
                wrong += !near(shot[y * width + x], peerPixel(x, y), tolerance);
        }
        return wrong;
    };
    // Switched to from another host, twice: the second time its picture was let go before.
    HostItem* other = showHost(startServer(), 'f');
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "never shown before" : "shown and hidden before");
        tnShowConnection(*app->vncViewer, vnc);
        EXPECT_TRUE(waitFor([&] { return wrongPixels() == 0; }, 3)) << wrongPixels() << " pixels differ";
        // Shown, it lives in the image the window puts on the screen, where the display
        // takes that; else in a copy of its own.
        EXPECT_EQ(pictureBytes(&hasPixels), tnBlitUsesSharedMemory() ? 0u : size_t(width) * height * 4);
        EXPECT_TRUE(hasPixels);
        tnShowConnection(*app->vncViewer, tnVncOf(other));
        EXPECT_TRUE(waitFor([&] { return pictureBytes(&hasPixels) == 0 && !hasPixels; }, 3));
    }
    EXPECT_TRUE(tnIsConnected(vnc->itm));
}

// What the server has the client do to its own pixels: move rectangles that overlap their
// source in every direction (CopyRect) and fill rectangles (RRE), one-pixel and empty ones
// among them. The picture and the screen must match the same moves and fills done here.
TEST_F(ViewerTest, CopiesAndFillsOfTheServerLandExactlyInEveryDirection)
{
    constexpr int width = kPeerW, height = kPeerH;
    std::vector<Rgb> model(width * height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++)
            model[y * width + x] = peerPixel(x, y);
    }

    struct Move {
        int x, y, w, h, srcX, srcY;
    };
    const Move moves[] = {
        {10, 10, 30, 20, 5, 6},  // down and right: rows from the bottom
        {2, 3, 30, 20, 8, 9},    // up and left
        {12, 30, 40, 10, 4, 30}, // right along the same rows
        {0, 40, 40, 8, 9, 40},   // left along the same rows
        {30, 0, 30, 20, 20, 5},  // up and right
        {5, 20, 1, 1, 6, 21},    // one pixel
    };
    struct Fill {
        int x, y, w, h;
        Rgb colour;
    };
    const Rgb background{10, 200, 30};
    const Fill fills[] = {
        {2, 2, 5, 5, {250, 0, 0}}, {10, 3, 8, 12, {0, 0, 250}}, {19, 15, 1, 1, {255, 255, 255}}, {0, 0, 0, 3, {0, 0, 0}}};
    constexpr int rreX = 40, rreY = 20, rreW = 20, rreH = 16;
    TNBytes second = tnrfb::updateHeader(static_cast<int>(std::size(moves)) + 1);
    for (const Move& m : moves) {
        second.append(tnrfb::rectHeader(m.x, m.y, m.w, m.h, tnrfb::encCopyRect)).u16(m.srcX).u16(m.srcY);
        const std::vector<Rgb> before = model;
        for (int y = 0; y < m.h; y++) {
            for (int x = 0; x < m.w; x++)
                model[(m.y + y) * width + m.x + x] = before[(m.srcY + y) * width + m.srcX + x];
        }
    }
    second.append(tnrfb::rectHeader(rreX, rreY, rreW, rreH, tnrfb::encRRE)).u32(std::size(fills));
    tnRawPixel(second, background.r, background.g, background.b);
    for (int y = 0; y < rreH; y++) {
        for (int x = 0; x < rreW; x++)
            model[(rreY + y) * width + rreX + x] = background;
    }
    for (const Fill& f : fills) {
        tnRawPixel(second, f.colour.r, f.colour.g, f.colour.b).u16(f.x).u16(f.y).u16(f.w).u16(f.h);
        for (int y = 0; y < f.h; y++) {
            for (int x = 0; x < f.w; x++)
                model[(rreY + f.y + y) * width + rreX + f.x + x] = f.colour;
        }
    }
    TNScriptedPeer peer(TNPeerScript::handshake(width, height)
                            .expectMessage(3)
                            .send(peerScreenUpdate())
                            .expectMessage(3)
                            .send(second)
                            .hold());
    VncObject* vnc = connectHidden(peer, "moved");
    ASSERT_NE(vnc, nullptr);
    HostItem* itm = vnc->itm;
    tnShowConnection(*app->vncViewer, vnc);
    ASSERT_TRUE(waitFor([vnc] { return vnc->updatesFinished > 1; }));

    const int tolerance = screenTolerance();
    int wrongInPicture = 0, wrongOnScreen = 0;
    const auto countWrong = [&] {
        wrongInPicture = wrongOnScreen = 0;
        const std::vector<Rgb> shot = screen(app->scroller->x(), app->scroller->y(), width, height);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                const Rgb want = model[y * width + x];
                uint8_t p[3] = {0, 0, 0};
                const bool exact = tnPicturePixel(itm, x, y, p) && p[0] == want.r && p[1] == want.g && p[2] == want.b;
                wrongInPicture += !exact;
                wrongOnScreen += shot.size() != model.size() || !near(shot[y * width + x], want, tolerance);
            }
        }
        return wrongInPicture == 0 && wrongOnScreen == 0;
    };
    EXPECT_TRUE(waitFor(countWrong, 3)) << wrongInPicture << " pixels of the picture and " << wrongOnScreen
                                        << " on the screen differ";
}

// Updates that come faster than frames are taken into the picture together, once a frame.
// Here the server sends two whole-screen fills back to back and then nothing more: the
// second, held back for the next frame, must still reach the picture and the screen.
TEST_F(ViewerTest, AnUpdateHeldForTheNextFrameIsShownWhenTheServerFallsSilent)
{
    constexpr int width = kPeerW, height = kPeerH;
    // No hold at the end: the steps pushed below follow.
    TNScriptedPeer peer(TNPeerScript::handshake(width, height).expectMessage(3).send(peerScreenUpdate()));
    VncObject* vnc = connectHidden(peer, "silent");
    ASSERT_NE(vnc, nullptr);
    HostItem* itm = vnc->itm;
    tnShowConnection(*app->vncViewer, vnc);
    const int ox = app->scroller->x(), oy = app->scroller->y();
    ASSERT_TRUE(waitFor([&] { return near(screenPixel(ox + 5, oy + 5), peerPixel(5, 5)); }, 3));

    const auto fill = [&](const Rgb& colour) {
        TNBytes update = tnrfb::updateHeader(1).append(tnrfb::rectHeader(0, 0, width, height, tnrfb::encRRE)).u32(0);
        tnRawPixel(update, colour.r, colour.g, colour.b);
        return update;
    };
    const Rgb first{200, 0, 0}, last{0, 0, 200};
    TNBytes both = fill(first);
    both.append(fill(last));
    const unsigned before = vnc->updatesFinished;
    peer.push(TNPeerScript().send(both));
    ASSERT_TRUE(waitFor([&] { return vnc->updatesFinished >= before + 2; }, 3));
    uint8_t p[3] = {0, 0, 0};
    EXPECT_TRUE(waitFor([&] { return tnPicturePixel(itm, 5, 5, p) && near({p[0], p[1], p[2]}, last, 0); }, 1))
        << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    EXPECT_TRUE(waitFor([&] { return near(screenPixel(ox + 5, oy + 5), last); }, 1));
}

} // namespace
