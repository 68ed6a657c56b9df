/** The name generator tab. */
export { NameGeneratorScreen } from './components/NameGeneratorScreen';
export { generateName, type NameRequest } from './generator';
