/**
 * The one way the interface draws its line icons: 24-unit paths stroked in
 * the current text colour, so an icon follows the theme and the state of the
 * button it sits in. Decorative: the button carries the label.
 */
import type { ReactNode } from 'react';

export interface LineIconProps {
  /** Width and height in CSS pixels. */
  size?: number;
  /** Stroke width in path units. */
  weight?: number;
  children: ReactNode;
}

export function LineIcon({ size = 18, weight = 2, children }: LineIconProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={weight}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      {children}
    </svg>
  );
}
