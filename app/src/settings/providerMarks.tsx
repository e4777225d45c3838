// Small drawings of the Google and Microsoft marks for the sign-in buttons.

export function GoogleMark({ size = 16 }: { size?: number }) {
  // A ring in Google's four colours, open on the right with a bar: the "G".
  return (
    <svg width={size} height={size} viewBox="0 0 16 16" aria-hidden>
      <path d="M14.6 8.2c0-.5 0-.9-.1-1.3H8v2.5h3.7a3.2 3.2 0 0 1-1.4 2.1v1.7h2.2c1.3-1.2 2.1-3 2.1-5z" fill="#4285F4" />
      <path d="M8 15c1.9 0 3.4-.6 4.5-1.7l-2.2-1.7c-.6.4-1.4.7-2.3.7a4 4 0 0 1-3.8-2.8H1.9v1.8A7 7 0 0 0 8 15z" fill="#34A853" />
      <path d="M4.2 9.5a4.2 4.2 0 0 1 0-2.8V4.9H1.9a7 7 0 0 0 0 6.4l2.3-1.8z" fill="#FBBC05" />
      <path d="M8 3.8c1 0 1.9.4 2.6 1l2-2A7 7 0 0 0 1.9 4.9l2.3 1.8A4 4 0 0 1 8 3.8z" fill="#EA4335" />
    </svg>
  );
}

export function MicrosoftMark({ size = 16 }: { size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 16 16" aria-hidden>
      <rect x="1" y="1" width="6.5" height="6.5" fill="#F25022" />
      <rect x="8.5" y="1" width="6.5" height="6.5" fill="#7FBA00" />
      <rect x="1" y="8.5" width="6.5" height="6.5" fill="#00A4EF" />
      <rect x="8.5" y="8.5" width="6.5" height="6.5" fill="#FFB900" />
    </svg>
  );
}
