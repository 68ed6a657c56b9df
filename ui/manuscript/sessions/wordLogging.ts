// Word logging wired to the app: one logger for the whole interface session
// (its tallies outlive a canvas), fed by every open canvas through a canvas
// plugin, flushed before sign-out under the writer's own session.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { CanvasController, CanvasPlugin } from '../canvas/controller';
import type { ChapterRecord } from '../records';
import { withTitleHeading } from '../editor';
import { countWords } from '../words';
import { insertTally } from './api';
import { chapterMarkStore } from './preferences';
import { bumpStatsVersion } from './statsVersion';
import { createTallyLogger, type TallyLogger } from './tallies';

let shared: { cloud: SupabaseClient; logger: TallyLogger } | null = null;

/** The interface's one logger, sending through `cloud`. */
export function wordLogger(cloud: SupabaseClient): TallyLogger {
  if (shared?.cloud !== cloud) {
    shared?.logger.dispose();
    shared = {
      cloud,
      logger: createTallyLogger({
        insert: (row, userId) => insertTally(cloud, row, userId),
        marks: chapterMarkStore(),
        onFlushed: bumpStatsVersion,
      }),
    };
  }
  return shared.logger;
}

/** Sends the writer's pending tallies while their session is still the client's. */
export function flushWordLogging(userId?: string): Promise<boolean> {
  return shared ? shared.logger.flush(userId) : Promise.resolve(true);
}

/**
 * Follows one open canvas: every chapter the list holds raises its mark (so
 * loaded, restored or replaced text never counts), every change the writer
 * makes is recorded, and the pending tallies leave whenever the writer moves
 * on: another chapter, the window hidden, the project closed.
 */
export function wordLoggingPlugin(logger: TallyLogger): CanvasPlugin {
  return (controller: CanvasController) => {
    // A record keeps its object until its chapter changes, so each text is counted once.
    const counted = new WeakSet<ChapterRecord>();
    const seedAll = (chapters: readonly ChapterRecord[]) => {
      for (const chapter of chapters) {
        if (counted.has(chapter)) continue;
        counted.add(chapter);
        // As the editor shows it: a new chapter's title heading is there to
        // read, not words the writer typed.
        logger.seed(chapter.id, countWords(withTitleHeading(chapter.content, chapter.title)));
      }
    };
    seedAll(controller.store.getState().chapters);
    const flush = () => void logger.flush(controller.userId);
    const record = (chapterId: string, words: number) =>
      logger.record({
        projectId: controller.projectId,
        userId: controller.userId,
        chapterId,
        words,
      });
    const stops = [
      controller.store.subscribe((state, previous) => {
        if (state.chapters !== previous.chapters) seedAll(state.chapters);
      }),
      controller.events.on('chapterReplaced', ({ chapterId, words }) =>
        logger.seed(chapterId, words()),
      ),
      controller.events.on('chapterEdited', ({ chapterId, words, shared }) => {
        if (!shared) record(chapterId, words());
      }),
      // A shared chapter's words count once the cloud has them: text the
      // cloud refused (an event that ended, a writer made reader) never does.
      controller.events.on('chapterStored', ({ chapterId, words }) => record(chapterId, words())),
      controller.events.on('chapterMerged', ({ chapterId, delta }) =>
        logger.shift(chapterId, delta),
      ),
      controller.events.on('chapterOpened', flush),
      controller.events.on('windowHidden', flush),
      controller.events.on('projectLeft', flush),
    ];
    return () => stops.forEach((stop) => stop());
  };
}
