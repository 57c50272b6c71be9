// Where an X screen states its pixel density: the resource the desktop sets
// for its fonts, or the physical size the outputs report.
#include "tavik/display/platform/x11/x11_screen_scale_p.h"

#include <xcb/randr.h>
#include <xcb/xcb_xrm.h>

#include <cstdlib>
#include <memory>

#include "tavik/display/platform/screen_scale_p.h"

namespace tavik_library::platform::x11 {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Pixels over millimetres as dots per inch; 0 when the size is unknown.
double dots_per_inch(uint32_t pixels, uint32_t millimetres) {
    return millimetres == 0 ? 0.0 : pixels * 25.4 / millimetres;
}

// Xft.dpi from the RESOURCE_MANAGER property of the root window; 0 when it
// is not set or is not a number.
double resource_dpi(xcb_connection_t* c, xcb_screen_t* screen) {
    xcb_xrm_database_t* database = xcb_xrm_database_from_resource_manager(c, screen);
    if (!database) return 0.0;
    char* value = nullptr;
    double dpi = 0.0;
    if (xcb_xrm_resource_get_string(database, "Xft.dpi", nullptr, &value) == 0 && value) {
        char* end = nullptr;
        dpi = std::strtod(value, &end);
        if (end == value) dpi = 0.0;
    }
    std::free(value);
    xcb_xrm_database_free(database);
    return dpi;
}

// The density of one output, 0 when it is off or reports no size.
double output_dpi(xcb_connection_t* c, xcb_randr_output_t output, xcb_timestamp_t timestamp) {
    const Reply<xcb_randr_get_output_info_reply_t> info(
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, timestamp), nullptr));
    if (!info || info->crtc == XCB_NONE || info->connection != XCB_RANDR_CONNECTION_CONNECTED) return 0.0;
    const Reply<xcb_randr_get_crtc_info_reply_t> crtc(
        xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, info->crtc, timestamp), nullptr));
    if (!crtc) return 0.0;
    return dots_per_inch(crtc->width, info->mm_width);
}

// The primary output's density, or the first lit output's.
double randr_dpi(xcb_connection_t* c, xcb_screen_t* screen) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    if (!extension || !extension->present) return 0.0;
    const Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 3)) return 0.0;
    const Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, screen->root), nullptr));
    if (!resources) return 0.0;
    const xcb_timestamp_t timestamp = resources->config_timestamp;

    const Reply<xcb_randr_get_output_primary_reply_t> primary(
        xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, screen->root), nullptr));
    if (primary && primary->output != XCB_NONE) {
        const double dpi = output_dpi(c, primary->output, timestamp);
        if (dpi > 0) return dpi;
    }
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    for (int i = 0; i < count; ++i) {
        const double dpi = output_dpi(c, outputs[i], timestamp);
        if (dpi > 0) return dpi;
    }
    return 0.0;
}

// The screen's density from its width in pixels and millimetres as the
// server holds them now (RandR's screen information), else as the
// connection was told when it was opened (a server without RandR keeps
// its size).
double screen_dpi(xcb_connection_t* c, xcb_screen_t* screen) {
    uint32_t pixels = screen->width_in_pixels, millimetres = screen->width_in_millimeters;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    if (extension && extension->present) {
        const Reply<xcb_randr_get_screen_info_reply_t> info(
            xcb_randr_get_screen_info_reply(c, xcb_randr_get_screen_info(c, screen->root), nullptr));
        if (info && info->sizeID < xcb_randr_get_screen_info_sizes_length(info.get())) {
            const xcb_randr_screen_size_t& size = xcb_randr_get_screen_info_sizes(info.get())[info->sizeID];
            pixels = size.width;
            millimetres = size.mwidth;
        }
    }
    return dots_per_inch(pixels, millimetres);
}

}  // namespace

uint32_t screen_scale(xcb_connection_t* c, xcb_screen_t* screen) {
    double dpi = resource_dpi(c, screen);
    if (!(dpi > 0)) dpi = randr_dpi(c, screen);
    if (!(dpi > 0)) dpi = screen_dpi(c, screen);
    return scale_for_dpi(dpi);
}

}  // namespace tavik_library::platform::x11
