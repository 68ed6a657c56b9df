// Features that follow the open project register here once; each canvas
// that opens hands its controller to every one of them and undoes what they
// set up when it closes.
import type { CanvasController } from './controller';

/** Sets a feature up for one open project; the answer, if any, undoes it. */
export type CanvasPlugin = (controller: CanvasController) => (() => void) | void;

const plugins = new Set<CanvasPlugin>();

/** Adds a feature to every canvas opened from now on; the answer removes it again. */
export function registerCanvasPlugin(plugin: CanvasPlugin): () => void {
  plugins.add(plugin);
  return () => void plugins.delete(plugin);
}

/** Starts every registered feature for a controller; the answer stops them all. */
export function startCanvasPlugins(controller: CanvasController): () => void {
  const stops: (() => void)[] = [];
  for (const plugin of plugins) {
    try {
      const stop = plugin(controller);
      if (stop) stops.push(stop);
    } catch (error) {
      console.error('[canvas] no se pudo iniciar una extensión del lienzo:', error);
    }
  }
  return () => {
    for (const stop of stops.reverse()) {
      try {
        stop();
      } catch (error) {
        console.error('[canvas] no se pudo detener una extensión del lienzo:', error);
      }
    }
  };
}
