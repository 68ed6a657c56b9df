export { countWords } from './wordCount';
