// The page's entry module. The key move comes first, before any store reads.
import "./core/preferences/migrateOnLoad";
import "./index.css";
import { bootPage } from "./root/boot";

void bootPage().then(() => {
  // Tells end-to-end checks that the hashed entry module ran under the page policy.
  document.documentElement.dataset.booted = "1";
});
