import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './foundation/app/App';
import { bootstrap } from './foundation/app/bootstrap';

bootstrap();

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
