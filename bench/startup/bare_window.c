/* The floor bench/startup compares the program against: a GTK 3 window of the
 * main window's size holding one WebKitGTK view that shows one small page,
 * with nothing else. It reports like the program's start-up probe: with
 * QUILLPOST_BENCH_PROBE naming a script, "quillpost-bench mapped <ms>" when the
 * window is mapped, and each text the script posts to the "bench" handler.
 *
 * With --draw the page instead draws a shape of the start screen's plane's
 * size on a canvas over the whole window, moved along a loop, clearing its
 * last box and drawing it anew each animation frame for 5.5 s, with WebKit's
 * compositing off (as the program has it without a GPU): the floor for a
 * flight drawn frame by frame. It posts "#flight frames <n>" at the end. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

static const char page[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare</title></head>"
    "<body style=\"margin:0;background:#131313;color:#ddd;font:16px sans-serif\">"
    "<p style=\"margin-top:360px;text-align:center\">A bare window</p></body></html>";

static const char drawing_page[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare</title></head>"
    "<body style=\"margin:0;background:#131313;color:#ddd;font:16px sans-serif\">"
    "<canvas id=\"c\" style=\"position:absolute;inset:0;width:100%;height:100%\"></canvas><script>"
    "const canvas = document.getElementById('c');"
    "canvas.width = innerWidth; canvas.height = innerHeight;"
    "const ctx = canvas.getContext('2d');"
    "const started = performance.now();"
    "let last = null, frames = 0;"
    "function draw() {"
    "  const e = Math.min(1, (performance.now() - started) / 5500);"
    "  const x = innerWidth / 2 - 28 + 160 * Math.cos(7 * e), y = innerHeight / 2 - 35 + 100 * Math.sin(7 * e);"
    "  if (last) ctx.clearRect(last[0] - 2, last[1] - 2, 60, 74);"
    "  ctx.lineWidth = 1.25; ctx.strokeStyle = '#ddd'; ctx.fillStyle = '#131313';"
    "  ctx.beginPath(); ctx.moveTo(x + 28, y); ctx.lineTo(x + 56, y + 70); ctx.lineTo(x, y + 70); ctx.closePath();"
    "  ctx.fill(); ctx.stroke();"
    "  last = [x, y]; frames++;"
    "  if (e < 1) requestAnimationFrame(draw);"
    "  else window.webkit?.messageHandlers?.bench?.postMessage('#flight frames ' + frames);"
    "}"
    "requestAnimationFrame(draw);"
    "</script></body></html>";

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

static gboolean on_map(GtkWidget *window, GdkEvent *event, gpointer data) {
  (void)event;
  (void)data;
  fprintf(stderr, "quillpost-bench mapped %.1f\n", now_ms());
  fflush(stderr);
  g_signal_handlers_disconnect_by_func(window, (gpointer)on_map, NULL);
  return FALSE;
}

static void on_message(WebKitUserContentManager *content, WebKitJavascriptResult *result, gpointer data) {
  JSCValue *value = webkit_javascript_result_get_js_value(result);
  (void)content;
  (void)data;
  if (!jsc_value_is_string(value)) return;
  char *text = jsc_value_to_string(value);
  fprintf(stderr, "quillpost-bench %s\n", text);
  fflush(stderr);
  g_free(text);
}

static void add_probe(GtkWidget *window, WebKitUserContentManager *content) {
  const char *path = getenv("QUILLPOST_BENCH_PROBE");
  gchar *script = NULL;
  if (!path || !g_file_get_contents(path, &script, NULL, NULL)) return;
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  WebKitUserScript *user_script = webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  g_free(script);
}

int main(int argc, char **argv) {
  /* Like the program's first mark: every library loaded and relocated. */
  if (getenv("QUILLPOST_BENCH_PROBE")) fprintf(stderr, "quillpost-bench shell libraries loaded %.1f\n", now_ms());
  gtk_init(&argc, &argv);
  if (getenv("QUILLPOST_BENCH_PROBE")) fprintf(stderr, "quillpost-bench shell gtk initialised %.1f\n", now_ms());
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  add_probe(window, content);
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(content);
  g_object_unref(content);
  const int drawing = argc > 1 && strcmp(argv[1], "--draw") == 0;
  if (drawing)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), drawing ? drawing_page : page, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
