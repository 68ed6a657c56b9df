/** The Privacy tab's social section: whether others may send friend requests. */
import { useTranslation } from 'react-i18next';
import { requireCloud } from '../../../foundation/cloud';
import { usePrivacy } from '../privacy';
import { useSocial } from '../store';

export function SocialPrivacy() {
  const { t } = useTranslation();
  const userId = useSocial((s) => s.userId);
  const accepts = usePrivacy((s) => s.acceptFriendRequests);
  const saving = usePrivacy((s) => s.savingAccept);
  const error = usePrivacy((s) => s.acceptError);
  if (!userId) return <p className="social-status">{t('settings.privacy.loading_session')}</p>;
  return (
    <div data-testid="privacy-social">
      <div className="settings-switch-row">
        <label className="settings-switch">
          <input
            type="checkbox"
            role="switch"
            checked={accepts}
            aria-checked={accepts}
            disabled={saving}
            onChange={(e) =>
              void usePrivacy.getState().setAcceptRequests(requireCloud(), userId, e.target.checked)
            }
          />
          <span>{t('settings.social.accept_requests_label')}</span>
        </label>
        <p className="settings-card-desc">{t('settings.social.accept_requests_desc')}</p>
      </div>
      {error ? (
        <p className="social-banner social-banner--error" role="alert">
          {t(error)}
        </p>
      ) : null}
    </div>
  );
}
