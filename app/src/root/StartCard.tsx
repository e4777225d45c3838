// What the main window shows while the sidecar is away or has not yet said
// whether an account exists.
export interface StartCardProps {
  connected: boolean;
  // Why the last account check failed, while it is being tried again.
  error?: string | null;
}

export function StartCard({ connected, error }: StartCardProps) {
  return (
    <div className="flex min-h-full items-center justify-center bg-canvas px-6 text-ink">
      <div className="w-full max-w-sm">
        <h1 className="text-2xl font-semibold tracking-tight">Quillpost</h1>
        <div className="mt-8 rounded-xl border border-line bg-surface p-5">
          <div className="flex items-center gap-2.5">
            <span aria-hidden="true" className={`size-2.5 shrink-0 rounded-full ${connected ? "bg-accent" : "bg-warn"}`} />
            <p role="status" className="text-sm font-medium">
              {connected ? "Checking your accounts…" : "Starting Quillpost…"}
            </p>
          </div>
          {connected && error ? (
            <p role="alert" className="mt-3 text-sm text-danger">
              {error}
            </p>
          ) : null}
        </div>
      </div>
    </div>
  );
}
