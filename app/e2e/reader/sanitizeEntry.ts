// Puts the reader's sanitiser on the page for the browser test.
import { hasRemoteImages, sanitizeEmailHtml } from "../../src/reader/sanitize.ts";

Object.assign(window, { readerSanitizer: { sanitizeEmailHtml, hasRemoteImages } });
