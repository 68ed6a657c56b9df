/**
 * The sign-in screen: a closed book whose cover opens when the pointer reaches
 * it (or Enter is pressed on it) and stays open, showing the form of the mode.
 */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { NoticeDialog } from '../../dialogs';
import { useAuthScreen } from '../store';
import { AuthForm } from './AuthForm';
import { BrandLogo } from './BrandLogo';
import { version } from '../../../../package.json';
import './signIn.css';

export interface SignInScreenProps {
  recovering: boolean;
  onRecoveryFinished(): void;
}

export function SignInScreen({ recovering, onRecoveryFinished }: SignInScreenProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const notice = useAuthScreen((s) => s.notice);
  const closeNotice = useAuthScreen((s) => s.closeNotice);
  const setMode = useAuthScreen((s) => s.setMode);

  // The screen's state lives as long as the screen: a notice or half-typed
  // password must not greet the next visitor after a sign-out.
  useEffect(() => () => useAuthScreen.getState().reset(), []);

  useEffect(() => {
    if (recovering) {
      setMode('newPassword');
      setOpen(true);
    } else if (useAuthScreen.getState().mode === 'newPassword') {
      setMode('signIn');
    }
  }, [recovering, setMode]);

  return (
    <div className="auth-page">
      <div
        className={`book ${open ? 'book--open' : ''}`}
        data-testid="sign-in-book"
        data-open={open}
        onPointerEnter={() => setOpen(true)}
      >
        <div className="book-page book-page--right">
          <AuthForm onPasswordUpdated={onRecoveryFinished} />
        </div>
        <div
          className="book-cover"
          role="button"
          tabIndex={open ? -1 : 0}
          aria-label={t('auth.open_book_aria')}
          aria-expanded={open}
          onKeyDown={(event) => {
            if (event.key === 'Enter') setOpen(true);
          }}
        >
          <div className="book-cover-face book-cover-face--front">
            <BrandLogo size={72} className="book-cover-logo" />
            <h1 className="book-cover-title">
              NERITH STUDIO<sup>TM</sup>
            </h1>
          </div>
          <div className="book-cover-face book-cover-face--back">
            <p className="book-back-text">{t('auth.cover_back_text')}</p>
            <p className="book-back-sub">{t('auth.cover_back_sub')}</p>
            <p className="book-back-tag">{t('auth.cover_back_tag')}</p>
          </div>
        </div>
      </div>
      <div className="auth-watermark" aria-hidden="true">
        <BrandLogo size={20} decorative /> <strong>Nerith</strong> Studio
      </div>
      <div className="auth-version">v{version}</div>
      {notice ? (
        <NoticeDialog
          title={t(notice.titleKey)}
          message={t(notice.messageKey, notice.values)}
          onClose={closeNotice}
        />
      ) : null}
    </div>
  );
}
