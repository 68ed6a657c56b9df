/** Theme service, then the router, then the frame. */
import { useEffect, type ReactNode } from 'react';
import { I18nextProvider, useTranslation } from 'react-i18next';
import { BrowserRouter } from 'react-router-dom';
import { cloudClient } from '../cloud';
import { Frame } from '../frame';
import { textService } from '../i18n';
import { startThemeService } from '../theme';
import '../theme/theme.css';
import '../frame/components/shell.css';

function ThemeProvider({ children }: { children: ReactNode }) {
  useEffect(() => startThemeService(), []);
  return <>{children}</>;
}

function NoCloud() {
  const { t } = useTranslation();
  return (
    <div className="frame-error" role="alert">
      <h1>{t('frame.cloud_missing_title')}</h1>
      <p>{t('frame.cloud_missing_body')}</p>
    </div>
  );
}

export function App() {
  const cloud = cloudClient();
  return (
    <I18nextProvider i18n={textService()}>
      <ThemeProvider>
        {cloud ? (
          <BrowserRouter>
            <Frame cloud={cloud} />
          </BrowserRouter>
        ) : (
          <NoCloud />
        )}
      </ThemeProvider>
    </I18nextProvider>
  );
}
