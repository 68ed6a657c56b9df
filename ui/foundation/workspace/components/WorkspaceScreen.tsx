/** The project workspace: the gate, then the active tab's screen. */
import { useCallback, type ComponentType } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useParams } from 'react-router-dom';
import type { SupabaseClient } from '@supabase/supabase-js';
import { isEventEnded, useEventContext, type AccessLevel } from '../../../community/access';
import { TABS, type TabId } from '../../frame/tabs';
import { useWorkspaceGate } from '../useWorkspaceGate';
import { CanvasScreen } from '../../../manuscript/canvas';
import { HeightComparatorScreen } from '../../../worldbuilding/comparator';
import { NameGeneratorScreen } from '../../../worldbuilding/names';
import { BlueprintScreen } from '../../../worldbuilding/blueprint';
import { WikiScreen } from '../../../worldbuilding/wiki/components/WikiScreen';
import { PomodoroScreen } from '../../../focus/pomodoro';
import { MusicProvider, MusicScreen } from '../../../focus/music';
import './workspace.css';

export interface TabScreenProps {
  cloud: SupabaseClient;
  userId: string;
  projectId: string;
  access: AccessLevel;
  /** Readers, and everyone once the project's event has ended, only look. */
  wikiReadOnly: boolean;
  blueprintReadOnly: boolean;
}

/**
 * The screen of each tab. A tool that is not part of this build yet shows a
 * labelled empty panel rather than pretending to work.
 */
export const TAB_SCREENS: Partial<Record<TabId, ComponentType<TabScreenProps>>> = {
  canvas: CanvasScreen,
  wiki: WikiScreen,
  esquema: BlueprintScreen,
  heightComparator: HeightComparatorScreen,
  nameGenerator: NameGeneratorScreen,
  pomodoro: PomodoroScreen,
  music: MusicScreen,
};

function PendingTab({ tab }: { tab: TabId }) {
  const { t } = useTranslation();
  const labelKey = TABS.find((d) => d.id === tab)?.labelKey ?? tab;
  return (
    <section className="workspace-pending-tab" data-tab-panel={tab}>
      <h2>{t(labelKey)}</h2>
      <p>{t('nav.tab_not_ready', { name: t(labelKey) })}</p>
    </section>
  );
}

export function WorkspaceScreen(props: {
  cloud: SupabaseClient;
  userId: string;
  access: AccessLevel;
  activeTab: TabId;
}) {
  const { t } = useTranslation();
  const { id = '' } = useParams();
  const navigate = useNavigate();
  const leave = useCallback(() => navigate('/', { replace: true }), [navigate]);
  const status = useWorkspaceGate(props.cloud, props.userId, id, leave, props.access);
  const context = useEventContext((s) => (s.context?.projectId === id ? s.context : null));
  const ended = context !== null && isEventEnded(context.eventStatus, context.eventEndDate);
  const readOnly = props.access === 'viewer' || ended;

  if (status !== 'ok') return <div className="workspace-opening">{t('frame.opening_project')}</div>;
  const Screen = TAB_SCREENS[props.activeTab];
  return (
    <MusicProvider key={id} cloud={props.cloud}>
      <div className="project-workspace-root" data-project-id={id}>
        {Screen ? (
          <Screen
            cloud={props.cloud}
            userId={props.userId}
            projectId={id}
            access={props.access}
            wikiReadOnly={readOnly}
            blueprintReadOnly={readOnly}
          />
        ) : (
          <PendingTab tab={props.activeTab} />
        )}
      </div>
    </MusicProvider>
  );
}
