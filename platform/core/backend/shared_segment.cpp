#include "shared_segment.h"

#include <platform_internal/diagnostics.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zv::backend {

Display* ToolkitDisplay() {
    GdkDisplay* toolkit = gdk_display_get_default();
    return toolkit != nullptr ? gdk_x11_display_get_xdisplay(toolkit) : nullptr;
}

namespace {

// Shared memory serves until an attach fails (a server on another machine
// refuses it); after that every picture travels over the connection.
struct Extension {
    bool usable = false;
    int completionType = -1;
};

// Once, with why: the pictures still arrive, at a higher cost.
void SayPlainPuts(const char* why) {
    zv::diagnostics::Say(std::string(why) + ": frames go through plain image puts");
}

GdkFilterReturn FilterCompletion(GdkXEvent* native, GdkEvent*, gpointer) {
    return SharedSegment::TakeCompletion(*static_cast<XEvent*>(native)) ? GDK_FILTER_REMOVE
                                                                        : GDK_FILTER_CONTINUE;
}

Extension& Shm() {
    static Extension shm = [] {
        Extension found;
        int major = 0, minor = 0;
        Bool pixmaps = False;
        Display* x = ToolkitDisplay();
        if (x == nullptr)
            return found;
        // Asked plainly first: Xlib's own question warns on standard error
        // when the server has no such extension.
        int opcode = 0, firstEvent = 0, firstError = 0;
        if (XQueryExtension(x, "MIT-SHM", &opcode, &firstEvent, &firstError) &&
            XShmQueryVersion(x, &major, &minor, &pixmaps)) {
            found.usable = true;
            found.completionType = XShmGetEventBase(x) + ShmCompletion;
            gdk_window_add_filter(nullptr, FilterCompletion, nullptr);
        } else {
            SayPlainPuts("the X server shares no memory (no MIT-SHM)");
        }
        return found;
    }();
    return shm;
}

std::vector<SharedSegment*>& Segments() {
    static auto* segments = new std::vector<SharedSegment*>;
    return *segments;
}

struct CompletionOf {
    ShmSeg segment;
};

Bool IsCompletionOf(Display*, XEvent* event, XPointer wanted) {
    return event->type == Shm().completionType &&
           reinterpret_cast<XShmCompletionEvent*>(event)->shmseg ==
               reinterpret_cast<CompletionOf*>(wanted)->segment;
}

} // namespace

SharedSegment::SharedSegment(size_t bytes) : size_(bytes) {}

std::shared_ptr<SharedSegment> SharedSegment::Make(size_t bytes) {
    if (bytes == 0 || ToolkitDisplay() == nullptr || !Shm().usable)
        return nullptr;
    std::shared_ptr<SharedSegment> made(new SharedSegment(bytes));
    XShmSegmentInfo& info = made->info_;
    info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info.shmid < 0)
        return nullptr;
    void* address = shmat(info.shmid, nullptr, 0);
    // Marked for removal before anyone else attaches: it vanishes with the
    // last process that holds it, however this one ends.
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1))
        return nullptr;
    info.shmaddr = static_cast<char*>(address);
    info.readOnly = True;
    Display* x = ToolkitDisplay();
    GdkDisplay* toolkit = gdk_display_get_default();
    gdk_x11_display_error_trap_push(toolkit);
    XShmAttach(x, &info);
    XSync(x, False);
    if (gdk_x11_display_error_trap_pop(toolkit) != 0) {
        shmdt(address);
        info.shmaddr = nullptr;
        Shm().usable = false;
        SayPlainPuts("the X server cannot read this process's memory");
        return nullptr;
    }
    Segments().push_back(made.get());
    return made;
}

SharedSegment::~SharedSegment() {
    if (info_.shmaddr == nullptr)
        return;
    std::erase(Segments(), this);
    // The server detaches after every request already sent, a put in flight
    // included.
    if (Display* x = ToolkitDisplay())
        XShmDetach(x, &info_);
    shmdt(info_.shmaddr);
}

std::byte* SharedSegment::Data() const {
    return reinterpret_cast<std::byte*>(info_.shmaddr);
}

size_t SharedSegment::Size() const {
    return size_;
}

void SharedSegment::AwaitDisplay() {
    if (inFlight_ == 0)
        return;
    Display* x = ToolkitDisplay();
    if (x == nullptr) {
        inFlight_ = 0;
        return;
    }
    XEvent event;
    CompletionOf wanted{info_.shmseg};
    while (inFlight_ > 0 &&
           XCheckIfEvent(x, &event, IsCompletionOf, reinterpret_cast<XPointer>(&wanted)))
        --inFlight_;
    if (inFlight_ == 0)
        return;
    // The reply to a round trip comes after everything the server owes for
    // earlier requests, so the completions are here now unless a put failed;
    // either way the server is done with the segment.
    XSync(x, False);
    while (XCheckIfEvent(x, &event, IsCompletionOf, reinterpret_cast<XPointer>(&wanted))) {
    }
    inFlight_ = 0;
}

XImage* SharedSegment::ImageOver(Visual* visual, int depth, int pitch, int bitsPerPixel, int rows) {
    if (bitsPerPixel % 8 != 0 || pitch % (bitsPerPixel / 8) != 0 || rows <= 0 ||
        static_cast<size_t>(pitch) * rows > size_)
        return nullptr;
    const int width = pitch / (bitsPerPixel / 8);
    XImage* image = XShmCreateImage(ToolkitDisplay(), visual, static_cast<unsigned>(depth), ZPixmap,
                                    info_.shmaddr, &info_, static_cast<unsigned>(width),
                                    static_cast<unsigned>(rows));
    if (image != nullptr &&
        (image->bits_per_pixel != bitsPerPixel || image->bytes_per_line != pitch)) {
        XDestroyImage(image);
        return nullptr;
    }
    return image;
}

void SharedSegment::Put(Drawable target, GC gc, XImage* image, int sourceX, int sourceY, int x,
                        int y, int width, int height) {
    XShmPutImage(ToolkitDisplay(), target, gc, image, sourceX, sourceY, x, y,
                 static_cast<unsigned>(width), static_cast<unsigned>(height), True);
    ++inFlight_;
}

bool SharedSegment::TakeCompletion(const XEvent& event) {
    if (event.type != Shm().completionType)
        return false;
    // Others on the connection (the toolkit's drawing library) may share
    // memory too: only the completions of our own segments are taken.
    const ShmSeg segment = reinterpret_cast<const XShmCompletionEvent&>(event).shmseg;
    bool ours = false;
    for (SharedSegment* shared : Segments())
        if (shared->info_.shmseg == segment) {
            shared->inFlight_ = std::max(shared->inFlight_ - 1, 0);
            ours = true;
        }
    return ours;
}

} // namespace zv::backend
