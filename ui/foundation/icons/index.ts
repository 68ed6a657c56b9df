/** Line icons drawn in the current text colour. */
export { LineIcon, type LineIconProps } from './LineIcon';
