/* The floor bench/startup compares the program against: a GTK 3 window of the
 * main window's size holding one WebKitGTK view that shows one small page,
 * with nothing else. It reports like the program's start-up probe: with
 * QUILLPOST_BENCH_PROBE naming a script, "quillpost-bench mapped <ms>" when the
 * window is mapped, and each text the script posts to the "bench" handler. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <webkit2/webkit2.h>

static const char page[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare</title></head>"
    "<body style=\"margin:0;background:#131313;color:#ddd;font:16px sans-serif\">"
    "<p style=\"margin-top:360px;text-align:center\">A bare window</p></body></html>";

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
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
