/** The few line icons of the events view. */
const common = {
  fill: 'none',
  stroke: 'currentColor',
  strokeWidth: 2,
  strokeLinecap: 'round' as const,
  strokeLinejoin: 'round' as const,
  'aria-hidden': true,
};

export function LockIcon() {
  return (
    <svg width="12" height="12" viewBox="0 0 24 24" {...common}>
      <rect x="4" y="11" width="16" height="10" rx="2" />
      <path d="M8 11V7a4 4 0 0 1 8 0v4" />
    </svg>
  );
}

export function PlusIcon() {
  return (
    <svg width="44" height="44" viewBox="0 0 24 24" {...common}>
      <path d="M12 5v14M5 12h14" />
    </svg>
  );
}

export function BackIcon() {
  return (
    <svg width="16" height="16" viewBox="0 0 24 24" {...common}>
      <path d="M15 18l-6-6 6-6" />
    </svg>
  );
}

export function Spinner() {
  return <span className="event-spinner" aria-hidden="true" />;
}
