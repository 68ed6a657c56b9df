import { DEFAULT_LOGO_VARIANT, logoImageUrl, type LogoVariant } from '../../brand';
import './brandLogo.css';

/**
 * The product logo, as the rendered image of a logo variant (the default look
 * unless a variant is given), so the screen shows the same artwork as the
 * application icon. Beside the product's name it is `decorative`, so a screen
 * reader does not read the name twice.
 */
export function BrandLogo({
  size,
  className,
  variant = DEFAULT_LOGO_VARIANT,
  decorative = false,
}: {
  size: number;
  className?: string;
  variant?: LogoVariant;
  decorative?: boolean;
}) {
  return (
    <img
      className={`brand-logo ${className ?? ''}`.trim()}
      src={logoImageUrl(variant)}
      width={size}
      height={size}
      alt={decorative ? '' : 'Nerith Studio'}
      draggable={false}
    />
  );
}
