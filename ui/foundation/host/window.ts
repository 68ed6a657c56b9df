/** The window operations the interface uses, over the host bridge. */
import { invokeHost, listenHost, type PhysicalSize } from './bridge';

export interface HostWindowApi {
  isFullscreen(): Promise<boolean>;
  setFullscreen(on: boolean): Promise<void>;
  isMaximized(): Promise<boolean>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  /** Sets the inner size in logical pixels. */
  setSize(width: number, height: number): Promise<void>;
  center(): Promise<void>;
  /** Inner size in physical pixels. */
  innerSize(): Promise<PhysicalSize>;
  scaleFactor(): Promise<number>;
  /** Calls back with the new inner size (physical pixels) after each resize. */
  onResized(callback: (size: PhysicalSize) => void): () => void;
}

export const hostWindow: HostWindowApi = {
  isFullscreen: () => invokeHost('window:is_fullscreen'),
  setFullscreen: (fullscreen) => invokeHost('window:set_fullscreen', { fullscreen }),
  isMaximized: () => invokeHost('window:is_maximized'),
  maximize: () => invokeHost('window:maximize'),
  unmaximize: () => invokeHost('window:unmaximize'),
  setSize: (width, height) => invokeHost('window:set_size', { width, height }),
  center: () => invokeHost('window:center'),
  innerSize: () => invokeHost('window:inner_size'),
  scaleFactor: () => invokeHost('window:scale_factor'),
  onResized: (callback) => listenHost('resized', callback),
};
