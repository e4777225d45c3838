// Imported first by the entry module, so the older keys are moved before any
// store reads its own.
import { migrateStorageKeys } from "./storage";

migrateStorageKeys();
