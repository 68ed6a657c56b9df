/** The name generator tab: choices, the shown name and the history of this device. */
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { TabScreenProps } from '../../../foundation/workspace/components/WorkspaceScreen';
import { useNameHistory } from '../../name-generator';
import { copyText } from '../copy';
import {
  CATEGORIES,
  generateName,
  genderApplies,
  GENDERS,
  outputLanguage,
  SUBCATEGORIES,
} from '../generator';
import { COPY_FEEDBACK_MS, INITIAL_CHOICES, withCategory, type CopyFeedback } from '../store';
import './names.css';

type MenuId = 'category' | 'subcategory' | 'gender';

function Dropdown<T extends string>(props: {
  id: MenuId;
  label: string;
  value: T;
  options: readonly T[];
  optionLabel(option: T): string;
  open: boolean;
  disabled?: boolean;
  onToggle(): void;
  onChoose(option: T): void;
}) {
  return (
    <div className={`ng-field ${props.disabled ? 'ng-field--disabled' : ''}`} data-menu={props.id}>
      <span className="ng-label" id={`ng-${props.id}-label`}>
        {props.label}
      </span>
      <button
        type="button"
        className="ng-select"
        aria-haspopup="listbox"
        aria-expanded={props.open}
        aria-labelledby={`ng-${props.id}-label`}
        disabled={props.disabled}
        onClick={props.onToggle}
      >
        <span>{props.optionLabel(props.value)}</span>
        <span aria-hidden="true">▾</span>
      </button>
      {props.open && !props.disabled ? (
        <ul className="ng-menu" role="listbox" aria-labelledby={`ng-${props.id}-label`}>
          {props.options.map((option) => (
            <li
              key={option}
              role="option"
              aria-selected={option === props.value}
              className="ng-option"
              onClick={() => props.onChoose(option)}
            >
              {props.optionLabel(option)}
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

export function NameGeneratorScreen(_props: TabScreenProps) {
  const { t, i18n } = useTranslation();
  const history = useNameHistory((s) => s.history);
  const [choices, setChoices] = useState(INITIAL_CHOICES);
  const [shown, setShown] = useState('');
  const [feedback, setFeedback] = useState<CopyFeedback>('idle');
  const [menu, setMenu] = useState<MenuId | null>(null);
  const controlsRef = useRef<HTMLDivElement>(null);
  const feedbackTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  // A press anywhere outside the drop-downs closes the open one.
  useEffect(() => {
    if (menu === null) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (!target?.closest?.('.ng-field')) setMenu(null);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [menu]);

  useEffect(
    () => () => {
      if (feedbackTimer.current) clearTimeout(feedbackTimer.current);
    },
    [],
  );

  const applies = genderApplies(choices.category, choices.subcategory);
  const toggle = (id: MenuId) => setMenu((open) => (open === id ? null : id));

  const generate = () => {
    const name = generateName({
      category: choices.category,
      subcategory: choices.subcategory,
      gender: choices.gender,
      language: outputLanguage(i18n.resolvedLanguage ?? i18n.language),
    });
    setShown(name);
    if (name.trim() !== '') useNameHistory.getState().add(name);
  };

  const copy = async (text: string) => {
    const ok = await copyText(text);
    setFeedback(ok ? 'ok' : 'failed');
    if (feedbackTimer.current) clearTimeout(feedbackTimer.current);
    feedbackTimer.current = setTimeout(() => setFeedback('idle'), COPY_FEEDBACK_MS);
  };

  return (
    <section className="ng-root" data-tab-panel="nameGenerator">
      <div className="ng-controls" ref={controlsRef}>
        <h2 className="ng-title">{t('name_generator.title')}</h2>
        <p className="ng-subtitle">{t('name_generator.subtitle')}</p>
        <Dropdown
          id="category"
          label={t('name_generator.category')}
          value={choices.category}
          options={CATEGORIES}
          optionLabel={(c) => t(`name_generator.cat_${c}`)}
          open={menu === 'category'}
          onToggle={() => toggle('category')}
          onChoose={(category) => {
            setChoices((was) => withCategory(was, category));
            setMenu(null);
          }}
        />
        <Dropdown
          id="subcategory"
          label={t('name_generator.subcategory')}
          value={choices.subcategory}
          options={SUBCATEGORIES[choices.category] as readonly string[]}
          optionLabel={(s) => t(`name_generator.sub_${s}`)}
          open={menu === 'subcategory'}
          onToggle={() => toggle('subcategory')}
          onChoose={(subcategory) => {
            setChoices((was) => ({ ...was, subcategory: subcategory as typeof was.subcategory }));
            setMenu(null);
          }}
        />
        <Dropdown
          id="gender"
          label={t('name_generator.gender')}
          value={choices.gender}
          options={GENDERS}
          optionLabel={(g) => t(`name_generator.gen_${g}`)}
          open={menu === 'gender'}
          disabled={!applies}
          onToggle={() => toggle('gender')}
          onChoose={(gender) => {
            setChoices((was) => ({ ...was, gender }));
            setMenu(null);
          }}
        />
        {applies ? null : <p className="ng-note">{t('name_generator.gender_inactive')}</p>}
      </div>

      <div className="ng-centre">
        <div className="ng-card" data-testid="generated-name">
          {shown ? (
            <span className="ng-name">{shown}</span>
          ) : (
            <span className="ng-placeholder">{t('name_generator.placeholder')}</span>
          )}
        </div>
        <div className="ng-actions">
          <button type="button" className="ng-button ng-button--primary" onClick={generate}>
            {t('name_generator.generate')}
          </button>
          <button
            type="button"
            className="ng-button"
            disabled={shown === ''}
            onClick={() => void copy(shown)}
          >
            {t('name_generator.copy')}
          </button>
        </div>
        <p className={`ng-feedback ng-feedback--${feedback}`} role="status">
          {feedback === 'ok'
            ? t('name_generator.copied_ok')
            : feedback === 'failed'
              ? t('name_generator.copied_fail')
              : ''}
        </p>
      </div>

      <aside className="ng-history">
        <div className="ng-history-head">
          <div>
            <h3 className="ng-history-title">{t('name_generator.history_title')}</h3>
            <p className="ng-history-hint">{t('name_generator.history_hint')}</p>
          </div>
          <button
            type="button"
            className="ng-button ng-button--small"
            aria-label={t('name_generator.history_clear_aria')}
            disabled={history.length === 0}
            onClick={() => useNameHistory.getState().clear()}
          >
            {t('name_generator.history_clear')}
          </button>
        </div>
        {history.length === 0 ? (
          <p className="ng-history-empty">{t('name_generator.history_empty')}</p>
        ) : (
          <ul className="ng-history-list" data-testid="name-history">
            {history.map((entry) => (
              <li key={entry}>
                <button type="button" className="ng-history-entry" onClick={() => void copy(entry)}>
                  {entry}
                </button>
              </li>
            ))}
          </ul>
        )}
      </aside>
    </section>
  );
}
