// Memory shared with the X server (MIT-SHM), from which it reads the pixels
// put into windows without their travelling over the connection.
#pragma once

#include <platform_internal/display.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <memory>

namespace zv::backend {

// The toolkit's own connection: requests on it keep their order with the
// toolkit's drawing. Null before the toolkit opens it and after it closes.
Display* ToolkitDisplay();

class SharedSegment final : public display::SharedPixels {
public:
    // Null where the server cannot attach it: no extension, a server on
    // another machine (after the first failure nothing more is tried), or no
    // memory.
    static std::shared_ptr<SharedSegment> Make(size_t bytes);
    ~SharedSegment() override;
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    std::byte* Data() const override;
    size_t Size() const override;
    void AwaitDisplay() override;

    // An image header over the segment from its start, for the visual's
    // pixel format; null unless rows of `pitch` bytes are what the server
    // takes for that width. XDestroyImage frees the header alone.
    XImage* ImageOver(Visual* visual, int depth, int pitch, int bitsPerPixel, int rows);
    // Puts part of an image over this segment; the server reads it after the
    // call returns, until its completion arrives.
    void Put(Drawable target, GC gc, XImage* image, int sourceX, int sourceY, int x, int y,
             int width, int height);

    // Takes the completion event of a put from one of the segments; false
    // when the event is not such a completion.
    static bool TakeCompletion(const XEvent& event);

private:
    explicit SharedSegment(size_t bytes);

    XShmSegmentInfo info_{};
    size_t size_;
    // Puts whose completions have not arrived yet.
    int inFlight_ = 0;
};

} // namespace zv::backend
