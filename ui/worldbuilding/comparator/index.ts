/** The height comparator tab. */
export { HeightComparatorScreen } from './components/HeightComparatorScreen';
