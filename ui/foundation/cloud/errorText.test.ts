import { describe, expect, it } from 'vitest';
import { createTextService } from '../i18n/i18n';
import { CLOUD_ERROR_CODES, cloudErrorText } from './errorText';

const english = createTextService('en').t;
const spanish = createTextService('es').t;

describe('cloudErrorText', () => {
  it.each([
    [
      'a code of ours reads in Spanish',
      spanish,
      { message: 'Nothing was saved', code: CLOUD_ERROR_CODES.nothingSaved },
      'No se ha guardado nada: el elemento ya no existe o ya no puedes modificarlo.',
    ],
    [
      'a code of ours reads in English',
      english,
      { message: 'anything', code: CLOUD_ERROR_CODES.nothingSaved },
      'Nothing was saved: the item no longer exists or you may no longer change it.',
    ],
    [
      'a service code keeps the service message',
      spanish,
      { message: 'permission denied for table projects', code: '42501' },
      'permission denied for table projects',
    ],
    [
      'a thrown error keeps its message',
      spanish,
      new TypeError('Failed to fetch'),
      'Failed to fetch',
    ],
    [
      'an ended event’s refusal reads in Spanish',
      spanish,
      {
        message: 'event_ended: the event has ended and its projects are read-only',
        code: '42501',
      },
      'Este evento ha terminado: ya no se pueden modificar ni el evento ni sus proyectos.',
    ],
    [
      'a refusal of a non-friend reads in English',
      english,
      { message: 'not_a_friend: only friends can be added to a project', code: '42501' },
      'Only writers who have accepted your friend request can be added.',
    ],
    [
      'a reason word only counts at the start of the message',
      english,
      { message: 'trigger failed near event_ended: x', code: 'P0001' },
      'trigger failed near event_ended: x',
    ],
    [
      'an unknown reason keeps the service message',
      english,
      { message: 'event_chapter_limit: this event allows 3 chapters', code: 'P0001' },
      'event_chapter_limit: this event allows 3 chapters',
    ],
    ['a bare text is the message', spanish, 'bucket full', 'bucket full'],
    ['no error says nothing', spanish, null, ''],
    ['a message that is not text says nothing', spanish, { message: 42, code: '' }, ''],
    [
      'a code named like an object member is not a code of ours',
      spanish,
      { message: 'm', code: 'toString' },
      'm',
    ],
  ])('%s', (_, t, error, expected) => {
    expect(cloudErrorText(t, error)).toBe(expected);
  });

  it('fills the shown template in the writer language', () => {
    const error = { message: 'Nothing was saved', code: CLOUD_ERROR_CODES.nothingSaved };
    expect(
      spanish('dashboard.err_update_project', { message: cloudErrorText(spanish, error) }),
    ).toBe(
      'Error actualizando proyecto: No se ha guardado nada: el elemento ya no existe o ya no puedes modificarlo.',
    );
  });
});
