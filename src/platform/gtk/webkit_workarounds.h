// Workarounds for WebKitGTK and GTK behaviour, each on its own so it can go
// when the platform no longer needs it.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace qp::platform::gtk {

// Response headers for a custom-scheme response, starting with Content-Type.
// Once a response carries headers, WebKit reads the type from them rather than
// from the response's content type, and refuses a stylesheet without one.
SoupMessageHeaders* response_headers_with_content_type(const std::string& mime);

// Runs `script` in the page's main world and drops any failure. Evaluating
// while no page is loaded or while a load is provisional reports errors that
// mean nothing to the caller.
void evaluate_script_quietly(WebKitWebView* view, const std::string& script);

// Makes the web view refuse to open new web views (window.open, target=_blank).
// The default "create" handler already returns none; connecting one keeps that
// true whatever a later WebKit does by default.
void refuse_new_web_views(WebKitWebView* view);

// WebKitGTK's navigation decision does not say whether the page's main frame
// or a frame inside it navigates; only the later response decision does.
// Frames in our pages load only own-origin and about: documents (the policy's
// frame-src), so: at the navigation stage such an address passes and is
// decided at its response when the main frame loads it
// (`main_frame_response_uri`); any other address is the main frame's.
bool decided_at_response(const std::string& uri);
// The address of the main frame's page that `decision` answers for, or empty
// when it answers for anything else.
std::string main_frame_response_uri(WebKitResponsePolicyDecision* decision);
// WebKitGTK asks no response decision for about: documents and commits them
// before a stop at load start can land, so the main frame's navigation to one
// is judged at its commit and, when refused, undone by going back.
bool decided_at_commit(const std::string& uri);

// A GtkWindow that is not resizable takes its child's size request as its size
// and ignores the default size, so the wanted size goes on the child.
void fix_size_of_unresizable_window(GtkWidget* child, int width, int height);

}  // namespace qp::platform::gtk
