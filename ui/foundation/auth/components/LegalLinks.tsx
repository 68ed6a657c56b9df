/** The legal tick's text with its two links to the maker's pages. */
import { useTranslation } from 'react-i18next';
import { openExternal } from '../../links';

const makerWeb = (import.meta.env.NERITH_MAKER_WEB ?? '').replace(/\/+$/, '');

function ExternalLink({ path, label }: { path: string; label: string }) {
  if (makerWeb === '') return <span className="auth-legal-link">{label}</span>;
  const href = `${makerWeb}${path}`;
  return (
    <a
      className="auth-legal-link"
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      onClick={(event) => {
        event.preventDefault();
        openExternal(href);
      }}
    >
      {label}
    </a>
  );
}

export function LegalLinks() {
  const { t } = useTranslation();
  return (
    <>
      {t('auth.legal_prefix')} <ExternalLink path="/terms" label={t('auth.terms_link')} />{' '}
      {t('auth.legal_and')} <ExternalLink path="/privacy" label={t('auth.privacy_link')} />.
    </>
  );
}
