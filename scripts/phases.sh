# Sourced by scripts/build and scripts/test. phase <name> <command…> runs the
# command, prints how long it took and, when QP_PHASE_LOG names a file, appends
# "<name><TAB><seconds>" to it for scripts/test's closing table. Returns the
# command's exit code.
phase() {
  local name="$1" start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  local took=$((SECONDS - start))
  echo "phase: $name took $took s"
  if [ -n "${QP_PHASE_LOG:-}" ]; then
    printf '%s\t%s\n' "$name" "$took" >>"$QP_PHASE_LOG"
  fi
  return "$rc"
}
