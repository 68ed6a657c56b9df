/**
 * The writing canvas of a project. The screen opens one controller for the
 * project and writer, tells it what the rest of the app knows (access, the
 * event, the catalogue), and renders what the controller holds.
 */
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { TabScreenProps } from '../../../foundation/workspace';
import { textService } from '../../../foundation/i18n';
import { useEventContext, useProjectAccess, type AccessLevel } from '../../../community/access';
import { useProjectCatalogue } from '../../../community/dashboard';
import { cloudConfig } from '../../../foundation/cloud';
import { indexedDbPendingStore, localClosingCopy } from '../../coediting';
import { importTickOf, useChapterImportTick } from '../../records';
import { eventChapterLimit, eventWordCap } from '../eventLimits';
import { canvasEditable, isEventStatusEnded, mayCreateFirstChapter } from '../rules';
import {
  CanvasProvider,
  createCanvasController,
  startCanvasPlugins,
  type CanvasController,
  type CanvasFacts,
} from '../controller';
import { CanvasView } from './CanvasView';
import './canvas.css';

/** A key that changes with the catalogue's readiness and its lists of projects. */
function useCatalogueKey(): string {
  return useProjectCatalogue(
    (s) =>
      `${s.projectsCatalogReady ? 1 : 0}|${s.ownedProjects.map((p) => p.id).join(',')}|${s.sharedProjects
        .map((p) => p.id)
        .join(',')}`,
  );
}

function useCanvasFacts(projectId: string, access: AccessLevel): CanvasFacts {
  const isEventObserver = useProjectAccess((s) => s.projectId === projectId && s.isEventObserver);
  const event = useEventContext((s) => (s.context?.projectId === projectId ? s.context : null));
  const eventStatus = event?.eventStatus ?? null;
  const editable = canvasEditable({ level: access, eventStatus, isEventObserver });
  const mayCreateFirst = mayCreateFirstChapter({ level: access, eventStatus });
  const wordCap = eventWordCap(event?.eventSettings);
  const chapterLimit = eventChapterLimit(event?.eventSettings);
  const ended = isEventStatusEnded(eventStatus);
  const catalogueKey = useCatalogueKey();
  return useMemo(
    () => ({ editable, ended, mayCreateFirst, wordCap, chapterLimit, catalogueKey }),
    [editable, ended, mayCreateFirst, wordCap, chapterLimit, catalogueKey],
  );
}

export function CanvasScreen({ cloud, userId, projectId, access }: TabScreenProps) {
  const { t } = useTranslation();
  const facts = useCanvasFacts(projectId, access);
  const [controller, setController] = useState<CanvasController | null>(null);

  // One controller per project and writer; leaving sends whatever is pending.
  useEffect(() => {
    const text = textService();
    // Unsent changes are kept per backend and writer.
    const localScope = `${cloudConfig()?.url ?? ''}|${userId}`;
    const next = createCanvasController({
      cloud,
      userId,
      projectId,
      // The text service always answers in the current language.
      t: (key, options) => text.t(key, options),
      page: { window, document },
      coediting: {
        pending: indexedDbPendingStore(localScope),
        closing: localClosingCopy(localScope),
      },
    });
    const stopPlugins = startCanvasPlugins(next);
    setController(next);
    return () => {
      // Plugins hear the project being left before they are stopped.
      next.dispose();
      stopPlugins();
      setController(null);
    };
  }, [cloud, userId, projectId]);

  useEffect(() => {
    controller?.setFacts(facts);
  }, [controller, facts]);

  // Chapters imported from a document arrive behind the canvas's back. Only
  // an import made while this controller lives reloads: a new controller
  // loads everything anyway.
  const importTick = useChapterImportTick((s) => importTickOf(s, projectId));
  const seenTick = useRef<{ controller: CanvasController; tick: number } | null>(null);
  useEffect(() => {
    if (!controller) return;
    const seen = seenTick.current;
    seenTick.current = { controller, tick: importTick };
    if (seen?.controller === controller && importTick > seen.tick) {
      void controller.reloadAfterImport();
    }
  }, [controller, importTick]);

  if (!controller) {
    return (
      <div className="writing-canvas" data-testid="writing-canvas" data-editable={facts.editable}>
        <main className="canvas-scroll">
          <div className="canvas-empty">{t('editor.loading_chapter')}</div>
        </main>
      </div>
    );
  }
  return (
    <CanvasProvider controller={controller}>
      <CanvasView access={access} />
    </CanvasProvider>
  );
}
