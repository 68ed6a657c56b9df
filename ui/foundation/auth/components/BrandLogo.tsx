/** The product mark: an open book with a quill stroke, drawn in the current text colour. */
export function BrandLogo({ size, className }: { size: number; className?: string }) {
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox="0 0 64 64"
      role="img"
      aria-label="Nerith Studio"
      fill="none"
      stroke="currentColor"
      strokeWidth={3}
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d="M8 16c8-4 16-4 24 2 8-6 16-6 24-2v34c-8-4-16-4-24 2-8-6-16-6-24-2z" />
      <path d="M32 18v34" />
      <path d="M44 8c-6 6-9 13-10 20" />
    </svg>
  );
}
