/**
 * Some embedded web views and browser extensions log warnings the writer can do
 * nothing about (storage-blocking notices, a third-party script reading
 * `plugins`, permission-policy chatter). They are dropped from the console, and
 * matching page errors are marked handled, so real problems stay visible.
 */
const NOISE: readonly RegExp[] = [
  /tracking prevention blocked access to storage/i,
  /tracking prevention blocked access to cookies/i,
  /cannot read properties of undefined \(reading 'plugins'\)/i,
  /permissions policy violation: compute-pressure is not allowed/i,
  /failed to execute 'postmessage' on 'domwindow': the target origin provided/i,
];

function describe(value: unknown): string {
  if (value instanceof Error) return `${value.name}: ${value.message}`;
  if (typeof value === 'string') return value;
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

/** The text of a console call: its arguments joined by spaces. */
export function consoleText(args: readonly unknown[]): string {
  return args.map(describe).join(' ');
}

export function isConsoleNoise(text: string): boolean {
  return NOISE.some((pattern) => pattern.test(text));
}

/** Installs the filter on the error, warning and info consoles and on page errors. */
export function installConsoleNoiseFilter(): void {
  for (const level of ['error', 'warn', 'info'] as const) {
    const original = console[level].bind(console);
    console[level] = (...args: unknown[]) => {
      if (!isConsoleNoise(consoleText(args))) original(...args);
    };
  }
  window.addEventListener('error', (event) => {
    if (isConsoleNoise(event.message || describe(event.error))) event.preventDefault();
  });
  window.addEventListener('unhandledrejection', (event) => {
    if (isConsoleNoise(describe(event.reason))) event.preventDefault();
  });
}
