#include "support/library_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <rfb/rfb.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const char* tnEncodingName(int encoding)
{
    switch (encoding) {
    case rfbEncodingRaw: return "raw";
    case rfbEncodingCopyRect: return "copyrect";
    case rfbEncodingHextile: return "hextile";
    case rfbEncodingZlib: return "zlib";
    case rfbEncodingTight: return "tight";
    case rfbEncodingZRLE: return "zrle";
    default: return "other";
    }
}

} // namespace

struct TNLibraryServer::Impl {
    TNLibraryServer* owner = nullptr;
    rfbScreenInfoPtr screen = nullptr;
    int port = 0;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<long> requests{0};
    std::atomic<TNScreenChange> change{TNScreenChange::Whole};
    mutable std::mutex lock;
    std::string lastEncoding; // under lock

    // Server thread only. The screens in the library's own pixel format; the work buffer the
    // boxes are painted into.
    const std::vector<std::vector<uint8_t>>* screens = nullptr;
    const std::vector<std::vector<uint8_t>>* flatScreens = nullptr;
    std::vector<uint8_t> work;
    long frame = 0;
    long boxes = 0;
    long moves = 0;
    // An empty cursor: moving a window asks where the cursor is (for clients that have it
    // drawn into the screen), and none is drawn into the shared screens.
    rfbCursor noCursor{};

    static Impl* of(rfbClientPtr cl) { return static_cast<Impl*>(cl->screen->screenData); }

    // Runs before the library adds the request to what the client wants: the change it
    // makes here goes out in answer to this very request.
    static void requested(rfbClientPtr cl, rfbFramebufferUpdateRequestMsg* request)
    {
        Impl* impl = of(cl);
        impl->requests++;
        impl->owner->waitForAnswerSlot();
        {
            std::string text = tnEncodingName(cl->preferredEncoding);
            if (cl->preferredEncoding == rfbEncodingTight)
                text += ", quality " + std::to_string(cl->tightQualityLevel) + ", compression " +
                        std::to_string(cl->tightCompressLevel);
            std::lock_guard<std::mutex> hold(impl->lock);
            impl->lastEncoding = text;
        }
        rfbScreenInfoPtr screen = impl->screen;
        if (impl->change == TNScreenChange::Whole || impl->change == TNScreenChange::Flat) {
            const auto& screens = impl->change == TNScreenChange::Flat ? *impl->flatScreens : *impl->screens;
            const auto& next = screens[++impl->frame % tnBenchFrames];
            screen->frameBuffer = reinterpret_cast<char*>(const_cast<uint8_t*>(next.data()));
            rfbMarkRectAsModified(screen, 0, 0, tnBenchWidth, tnBenchHeight);
            return;
        }
        // Boxes are painted and windows moved in the work buffer, which starts as the screen
        // last shown.
        if (screen->frameBuffer != reinterpret_cast<char*>(impl->work.data())) {
            memcpy(impl->work.data(), screen->frameBuffer, impl->work.size());
            screen->frameBuffer = reinterpret_cast<char*>(impl->work.data());
        }
        if (!request->incremental)
            return; // the library sends the whole screen
        if (impl->change == TNScreenChange::Moved) {
            screen->cursor = &impl->noCursor;
            moveWindow(screen, impl->moves++);
            return;
        }
        const TNBoxChange box = tnBenchBoxChange(impl->boxes++);
        const std::vector<uint8_t>& pixels = (*impl->screens)[box.screen];
        for (int row = 0; row < tnBenchBox; ++row) {
            const size_t at = (static_cast<size_t>(box.y + row) * tnBenchWidth + box.x) * 4;
            memcpy(impl->work.data() + at, pixels.data() + at, tnBenchBox * 4);
        }
        rfbMarkRectAsModified(screen, box.x, box.y, box.x + tnBenchBox, box.y + tnBenchBox);
    }

    // The `number`th move of a window between two places: the library copies it within the
    // screen and sends that as a CopyRect, and the strips it uncovered as pixels.
    static void moveWindow(rfbScreenInfoPtr screen, long number)
    {
        constexpr int w = 960, h = 540, x0 = 160, y0 = 90, dx = 16, dy = 8;
        const bool back = number % 2 != 0;
        const int x = back ? x0 : x0 + dx, y = back ? y0 : y0 + dy;
        const int moveX = back ? -dx : dx, moveY = back ? -dy : dy;
        rfbDoCopyRect(screen, x, y, x + w, y + h, moveX, moveY);
        const int fromX = x - moveX, fromY = y - moveY;
        // Where the window was and is no longer: a column and a row.
        const int stripX = back ? x + w : fromX, stripY = back ? y + h : fromY;
        rfbMarkRectAsModified(screen, stripX, fromY, stripX + dx, fromY + h);
        rfbMarkRectAsModified(screen, fromX, stripY, fromX + w, stripY + dy);
    }

    static rfbNewClientAction newClient(rfbClientPtr cl)
    {
        cl->clientFramebufferUpdateRequestHook = requested;
        return RFB_CLIENT_ACCEPT;
    }
};

TNLibraryServer::TNLibraryServer() : impl(new Impl())
{
    impl->owner = this;
}

TNLibraryServer::~TNLibraryServer()
{
    stop();
}

bool TNLibraryServer::start()
{
    if (impl->screen)
        return true;
    rfbLogEnable(0);
    int argc = 1;
    char name[] = "tn-bench";
    char* argv[] = {name, nullptr};
    rfbScreenInfoPtr screen = rfbGetScreen(&argc, argv, tnBenchWidth, tnBenchHeight, 8, 3, 4);
    if (!screen)
        return false;
    // The library's pixel format: red in the first byte, then green, then blue.
    TNPixelFormat format;
    format.bigEndian = screen->serverFormat.bigEndian != 0;
    format.redShift = screen->serverFormat.redShift;
    format.greenShift = screen->serverFormat.greenShift;
    format.blueShift = screen->serverFormat.blueShift;
    impl->screens = &tnBenchScreens(format);
    impl->flatScreens = &tnBenchScreens(format, true);
    impl->work = (*impl->screens)[0];
    screen->frameBuffer = reinterpret_cast<char*>(const_cast<uint8_t*>((*impl->screens)[0].data()));
    // No cursor is drawn into the screens (they are shared and never written).
    screen->cursor = nullptr;
    screen->desktopName = "tn-bench";
    // The first free port from 5900 on, on the loopback address only.
    screen->autoPort = TRUE;
    screen->port = 5900;
    screen->ipv6port = 0;
    screen->listenInterface = htonl(INADDR_LOOPBACK);
    screen->alwaysShared = TRUE;
    screen->deferUpdateTime = 0;
    screen->screenData = impl.get();
    screen->newClientHook = Impl::newClient;
    rfbInitServer(screen);
    if (screen->listenSock == RFB_INVALID_SOCKET) {
        rfbScreenCleanup(screen);
        return false;
    }
    impl->screen = screen;
    impl->port = screen->port;
    impl->running = true;
    impl->thread = std::thread([this] {
        while (impl->running)
            rfbProcessEvents(impl->screen, 20000); // waits up to 20 ms for a client's message
    });
    return true;
}

void TNLibraryServer::stop()
{
    if (!impl->screen)
        return;
    impl->running = false;
    if (impl->thread.joinable())
        impl->thread.join();
    rfbShutdownServer(impl->screen, TRUE);
    rfbScreenCleanup(impl->screen);
    impl->screen = nullptr;
}

int TNLibraryServer::port() const
{
    return impl->port;
}

long TNLibraryServer::updateRequests() const
{
    return impl->requests;
}

void TNLibraryServer::setChange(TNScreenChange change)
{
    impl->change = change;
}

std::string TNLibraryServer::lastClientEncoding() const
{
    std::lock_guard<std::mutex> hold(impl->lock);
    return impl->lastEncoding;
}
